#pragma once
// Components: named objects in an ownership tree. A component created with an
// owner is destroyed with it; references that must not dangle are cleared by
// free notification when their target goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace rtl {

class TComponent;

/// Base of every run-time class: the class name and type tests.
class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const { return "TObject"; }
  /// Type test by class, as the original's `is`.
  template <class T>
  bool Is() const { return dynamic_cast<const T*>(this) != nullptr; }
};

enum class TOperation { opInsert, opRemove };

using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject {
 public:
  /// Creates the component and inserts it into `owner`'s list (when given).
  explicit TComponent(TComponent* owner = nullptr);
  /// Destroys the owned components (last first), notifies the components that
  /// asked for free notification, and leaves the owner's list.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }

  const std::string& Name() const { return name_; }
  /// Renames; a name already used by a sibling (case-insensitive) raises
  /// EComponentError "A component named X already exists".
  void SetName(const std::string& name);
  TComponent* Owner() const { return owner_; }
  int64_t Tag = 0;

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  /// Raises EListError "List index out of bounds (i)" outside 0..count-1.
  TComponent* Components(int index) const;
  const std::vector<TComponent*>& ComponentList() const { return components_; }
  /// Owned component by name, without regard to letter case; null when absent.
  TComponent* FindComponent(const std::string& name) const;
  template <class T>
  T* FindComponentAs(const std::string& name) const { return dynamic_cast<T*>(FindComponent(name)); }

  /// Creates a T owned by this component and names it, in one call.
  template <class T, class... Args>
  T* Create(const std::string& name, Args&&... args) {
    auto c = std::make_unique<T>(this, std::forward<Args>(args)...);
    c->SetName(name);  // a clashing name leaves nothing behind
    return c.release();
  }

  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  /// Asks to be told (Notification opRemove) when `target` is destroyed.
  void FreeNotification(TComponent* target);
  void RemoveFreeNotification(TComponent* target);
  /// Called when an owned component is inserted or removed, or a component
  /// this one asked about is destroyed. Overrides clear their references.
  virtual void Notification(TComponent* component, TOperation operation);

  /// Called once after a component's stored description has been applied
  /// (the original's Loaded).
  virtual void Loaded() {}

 private:
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

/// What a TComponentRef keeps to hear of its component's end: it clears the
/// reference's slot. One class for every reference, made in this library, so
/// that a watcher a module leaves in a longer-lived library's reference (a
/// package's unit global) does not take its code from the module, which may
/// be unloaded first.
class TComponentWatcher : public TComponent {
 public:
  explicit TComponentWatcher(TComponent** slot);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent** slot_;
};

/// A reference to a component that becomes null when the component is
/// destroyed (a unit global such as a data module pointer).
template <class T>
class TComponentRef {
 public:
  TComponentRef() = default;
  explicit TComponentRef(T* target) { Set(target); }
  ~TComponentRef() { Set(nullptr); }
  TComponentRef(const TComponentRef&) = delete;
  TComponentRef& operator=(const TComponentRef&) = delete;
  TComponentRef& operator=(T* target) { Set(target); return *this; }
  T* get() const { return component_ ? target_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return component_ != nullptr; }
  operator T*() const { return get(); }

 private:
  void Set(T* target) {
    if (component_ && watcher_) watcher_->RemoveFreeNotification(component_);
    target_ = target;
    component_ = target;
    if (component_) {
      if (!watcher_) watcher_ = std::make_unique<TComponentWatcher>(&component_);
      watcher_->FreeNotification(component_);
    }
  }
  T* target_ = nullptr;
  TComponent* component_ = nullptr;  // the watcher clears it when the target goes
  std::unique_ptr<TComponentWatcher> watcher_;
};

/// References from one unit's stored description to a component of another
/// unit's root ("FrmNmTobrel.DCOMCnction"), which may be created later: a data
/// module made before the form whose connection its queries use.
using TFindGlobalComponent = std::function<TComponent*(const std::string& name)>;
/// Adds a way of finding roots (forms, data modules) by name; the form
/// library registers its forms.
void RegisterFindGlobalComponent(TFindGlobalComponent finder);
/// The root named `name` (letter case ignored); null when none is found.
TComponent* FindGlobalComponent(const std::string& name);
/// The component a reference names: "Root" or "Root.Child.Grandchild".
TComponent* ResolveGlobalReference(const std::string& reference);
/// Runs `apply` with the component `reference` names: now, when it can be
/// found, otherwise at the first GlobalFixupReferences that finds it. The
/// fixup is dropped when `instance` is destroyed first.
void AddGlobalFixup(TComponent* instance, const std::string& reference,
                    std::function<void(TComponent*)> apply);
/// Resolves every pending fixup whose component can now be found; forms call
/// it once their description is built.
void GlobalFixupReferences();
/// Pending fixups of `instance` (all instances when null).
int PendingGlobalFixups(const TComponent* instance = nullptr);
void RemoveGlobalFixups(const TComponent* instance);

/// A component that owns the non-visual components of a unit.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string ClassName() const override { return "TDataModule"; }
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
};

}  // namespace rtl
