/*
 * Manages ownership between components, notices of their destruction, and references by name that
 * may resolve later. An owner deletes its children, and a child's destructor takes it out of the
 * owner's list. FreeNotification links two components outside ownership, so that the death of one
 * reaches the other's Notification. References that cannot be resolved yet wait in one
 * process-wide list until GlobalFixupReferences finds their targets, or until their instance is
 * destroyed.
 */
#include "platform/rtl/Component.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace rtl {

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Tell everybody who watches us first, so no one keeps a pointer into a
  // half-destroyed object.
  auto watchers = std::move(freeNotifies_);
  freeNotifies_.clear();
  // The link back to this object is cut before the watcher is called, so the watcher no longer
  // holds it when its Notification runs.
  for (TComponent* w : watchers) {
    auto& back = w->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    w->Notification(this, TOperation::opRemove);
  }
  while (!components_.empty()) {
    TComponent* c = components_.back();
    delete c;  // the child removes itself from components_
  }
  if (owner_) owner_->RemoveComponent(this);
  // A fixup still waiting for this object must go, or its apply could later run for a destroyed
  // instance.
  RemoveGlobalFixups(this);
}

void TComponent::SetName(const std::string& name) {
  // A change of case only needs no search for duplicates, as the component already holds that
  // name.
  if (SameText(name, name_)) {
    name_ = name;
    return;
  }
  if (owner_ && !name.empty()) {
    if (TComponent* other = owner_->FindComponent(name); other && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Components without a name are never found, so several of them can share an owner.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  // Leaving the earlier owner first keeps a component in one list at a time, so it is deleted only
  // once.
  if (c->owner_) c->owner_->RemoveComponent(c);
  c->owner_ = this;
  components_.push_back(c);
  // When this comes from the TComponent constructor, the derived part of c is not built yet, so an
  // override must not rely on it.
  Notification(c, TOperation::opInsert);
}

// Detaches c without deleting it; a component that is not in the list is ignored. Called from the
// destructor of c, the notice arrives when the derived part of c is already gone.
void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it == components_.end()) return;
  components_.erase(it);
  c->owner_ = nullptr;
  Notification(c, TOperation::opRemove);
}

void TComponent::FreeNotification(TComponent* target) {
  if (!target || target == this) return;
  if (std::find(target->freeNotifies_.begin(), target->freeNotifies_.end(), this) ==
      target->freeNotifies_.end())
    target->freeNotifies_.push_back(this);
  // Both ends know each other, so whichever dies first unhooks the other.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), target) == freeNotifies_.end())
    freeNotifies_.push_back(target);
}

// The link is shared by both ends, so removing it stops the notices in both directions.
void TComponent::RemoveFreeNotification(TComponent* target) {
  if (!target) return;
  auto& a = target->freeNotifies_;
  a.erase(std::remove(a.begin(), a.end(), this), a.end());
  auto& b = freeNotifies_;
  b.erase(std::remove(b.begin(), b.end(), target), b.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

TComponentWatcher::TComponentWatcher(TComponent** slot) : slot_(slot) {}

void TComponentWatcher::Notification(TComponent* component, TOperation operation) {
  // The slot may point to another component by now, and then it is left alone.
  if (operation == TOperation::opRemove && *slot_ == component) *slot_ = nullptr;
}

namespace {
struct Fixup {
  const TComponent* Instance;
  std::string Reference;
  std::function<void(TComponent*)> Apply;
};
struct GlobalNames {
  std::vector<TFindGlobalComponent> Finders;
  std::vector<Fixup> Pending;
};
GlobalNames& Globals() {
  static GlobalNames* g = new GlobalNames();  // components outlive every static
  return *g;
}
}  // namespace

void RegisterFindGlobalComponent(TFindGlobalComponent finder) {
  if (finder) Globals().Finders.push_back(std::move(finder));
}

TComponent* FindGlobalComponent(const std::string& name) {
  // Finders are asked in the order they were registered, and the first hit wins.
  for (const auto& f : Globals().Finders)
    if (TComponent* c = f(name)) return c;
  return nullptr;
}

// Looks up the part before the first dot globally and each further part among the children of the
// one before. For Main.Box.Edit, dot is 4 and next is 8, so Box is the 3 characters from 5; then
// next is npos and Edit is the rest. A part that is not found ends the walk with null.
TComponent* ResolveGlobalReference(const std::string& reference) {
  size_t dot = reference.find('.');
  TComponent* c = FindGlobalComponent(reference.substr(0, dot));
  while (c && dot != std::string::npos) {
    size_t next = reference.find('.', dot + 1);
    c = c->FindComponent(reference.substr(dot + 1, next == std::string::npos ? next : next - dot - 1));
    dot = next;
  }
  return c;
}

void AddGlobalFixup(TComponent* instance, const std::string& reference,
                    std::function<void(TComponent*)> apply) {
  // A target that already exists is applied before this returns; otherwise the fixup is queued.
  if (TComponent* target = ResolveGlobalReference(reference)) {
    apply(target);
    return;
  }
  Globals().Pending.push_back({instance, reference, std::move(apply)});
}

void GlobalFixupReferences() {
  auto& pending = Globals().Pending;
  // An apply may add or drop fixups: take each one out before running it.
  for (size_t i = 0; i < pending.size();) {
    TComponent* target = ResolveGlobalReference(pending[i].Reference);
    if (!target) {
      ++i;
      continue;
    }
    auto apply = std::move(pending[i].Apply);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    apply(target);
    // The apply may have shifted the entries or made earlier ones resolvable, so the scan starts
    // over. It ends once no waiting reference resolves.
    i = 0;
  }
}

int PendingGlobalFixups(const TComponent* instance) {
  int n = 0;
  // A null instance counts the fixups of all components.
  for (const auto& f : Globals().Pending)
    if (!instance || f.Instance == instance) ++n;
  return n;
}

void RemoveGlobalFixups(const TComponent* instance) {
  auto& pending = Globals().Pending;
  if (pending.empty()) return;
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [instance](const Fixup& f) { return f.Instance == instance; }),
                pending.end());
}

}  // namespace rtl
