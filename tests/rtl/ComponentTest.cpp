#include "platform/rtl/Component.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {
struct Probe : TComponent {
  explicit Probe(TComponent* owner, int* deaths = nullptr) : TComponent(owner), deaths_(deaths) {}
  ~Probe() override {
    if (deaths_) ++*deaths_;
  }
  int* deaths_;
};
}  // namespace

TEST(Component, OwnerDestroysChildrenAndFindsThemWithoutCase) {
  int deaths = 0;
  auto* root = new TComponent();
  auto* a = root->Create<Probe>("QryNmCenca", &deaths);
  root->Create<Probe>("DtsNmCenca", &deaths);
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->FindComponent("qrynmcenca"), a);
  EXPECT_EQ(root->FindComponent("missing"), nullptr);
  EXPECT_THROW(root->Components(2), EListError);
  EXPECT_THROW(root->Create<Probe>("QRYNMCENCA"), EComponentError);
  delete a;
  EXPECT_EQ(root->ComponentCount(), 1);
  delete root;
  EXPECT_EQ(deaths, 2);
}

TEST(Component, ReferenceIsClearedWhenTargetDies) {
  TComponent owner;
  auto* target = owner.Create<Probe>("DtmGnLibre");
  TComponentRef<Probe> ref(target);
  EXPECT_EQ(ref.get(), target);
  delete target;
  EXPECT_EQ(ref.get(), nullptr);
  // A reference that goes first unhooks itself from a live target.
  auto* second = owner.Create<Probe>("Other");
  { TComponentRef<Probe> shortLived(second); }
  delete second;
}

TEST(Component, GlobalReferencesAreFixedUpWhenTheirRootAppearsAndDroppedWithTheirHolder) {
  // Finders stay registered for the process: this one reads a list that lives as long.
  static std::vector<TComponent*> roots;
  RegisterFindGlobalComponent([](const std::string& name) -> TComponent* {
    for (TComponent* r : roots)
      if (r->Name() == name) return r;
    return nullptr;
  });
  TComponent holder;
  auto goner = std::make_unique<TComponent>();
  TComponent* got = nullptr;
  AddGlobalFixup(&holder, "FrmLater.Panel.Conexion", [&got](TComponent* c) { got = c; });
  AddGlobalFixup(goner.get(), "FrmLater.Panel.Conexion", [](TComponent*) { FAIL() << "its holder is gone"; });
  EXPECT_EQ(PendingGlobalFixups(&holder), 1);
  goner.reset();

  TComponent form;
  form.SetName("FrmLater");
  auto* conexion = form.Create<TComponent>("Panel")->Create<TComponent>("conexion");
  GlobalFixupReferences();
  EXPECT_EQ(got, nullptr) << "the root is not findable yet";
  roots.push_back(&form);
  GlobalFixupReferences();
  EXPECT_EQ(got, conexion) << "names are matched without regard to case";
  EXPECT_EQ(PendingGlobalFixups(), 0);
  EXPECT_EQ(ResolveGlobalReference("FrmLater.Nada"), nullptr);
  roots.clear();
}
