/*
 * Keeps menus as trees of items linked by raw pointers and runs an item from a key combination. A
 * parent's list and the child's back pointer change together in Insert and Remove, which then
 * report the change. IsShortCut searches down from the menu's root item and hands the match to
 * Click.
 */
#include "platform/forms/Menus.h"

#include <algorithm>

namespace forms {

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  // The key fills the low byte and the flags sit above it: 'Q' (0x51) with Ctrl gives 0x4051.
  TShortCut s = key & 0xFF;
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

std::string ShortCutToText(TShortCut sc) {
  const uint16_t key = sc & 0xFF;
  if (key == 0) return "";
  std::string name;
  // Letter and digit key codes equal their ASCII codes. A key with no name here gives "", even
  // with shift flags set.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) name = std::string(1, static_cast<char>(key));
  else if (key >= 0x70 && key <= 0x87) name = "F" + std::to_string(key - 0x6F);
  else if (key == 0x2E) name = "Del";
  else if (key == 0x2D) name = "Ins";
  else if (key == 0x0D) name = "Enter";
  else if (key == 0x1B) name = "Esc";
  else return "";
  std::string prefix;
  if (sc & scShift) prefix += "Shift+";
  if (sc & scCtrl) prefix += "Ctrl+";
  if (sc & scAlt) prefix += "Alt+";
  return prefix + name;
}

TMenuItem::TMenuItem(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TMenuItem::~TMenuItem() {
  NotifyChange(this, TChange::Destroying);
  // Sub-items go with the item, whoever owns them.
  while (!items_.empty()) {
    // Unlinked before the delete, so the child's destructor does not call Remove on this item.
    TMenuItem* child = items_.back();
    items_.pop_back();
    child->parent_ = nullptr;
    delete child;
  }
  if (parent_) parent_->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  // Checking this item and its ancestors keeps the tree free of loops; a throw here leaves both
  // parents unchanged.
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw rtl::EInvalidOperation("A menu item cannot hold itself");
  if (item->parent_) item->parent_->Remove(item);
  // Clamped after the removal, which may have shortened this list: re-adding one of three items
  // passes 3 and lands at 2, the end.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  NotifyChange(this, TChange::Menu);
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  NotifyChange(this, TChange::Menu);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (TMenuItem* i : items_)
    if (SameCaption(i->Caption, caption)) return i;
  return nullptr;
}

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

TMenu::TMenu(rtl::TComponent* owner) : rtl::TComponent(owner), items_(new TMenuItem(nullptr)) {}

TMenu::~TMenu() {
  NotifyChange(this, TChange::Destroying);
  delete items_;
}

namespace {
TMenuItem* FindShortCut(TMenuItem* item, TShortCut sc) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* c = item->Items(i);
    // A hidden or disabled item shuts off its whole submenu too.
    if (!c->Visible || !c->Enabled) continue;
    if (c->ShortCut == sc) return c;
    if (TMenuItem* found = FindShortCut(c, sc)) return found;
  }
  return nullptr;
}
}  // namespace

bool TMenu::IsShortCut(TShortCut sc) {
  // Items without a shortcut hold scNone, so a search for it would match them.
  if (sc == scNone) return false;
  TMenuItem* item = FindShortCut(items_, sc);
  if (!item) return false;
  item->Click();
  return true;
}

}  // namespace forms
