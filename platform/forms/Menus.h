#pragma once
// Menus: a tree of items with captions, shortcuts and click handlers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"

namespace forms {

/// A shortcut: a virtual key code with the shift flags.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
/// The shortcut of `key` (a virtual key code: 'A'..'Z', '0'..'9', VK_...) with `shift`.
TShortCut ShortCut(uint16_t key, TShiftState shift);
/// "Ctrl+Q", "Alt+Q", "Shift+F5"; "" for none.
std::string ShortCutToText(TShortCut shortCut);

class TMenuItem : public rtl::TComponent {
 public:
  explicit TMenuItem(rtl::TComponent* owner);
  /// Takes the item out of its parent item; its own items go with it.
  ~TMenuItem() override;
  std::string ClassName() const override { return "TMenuItem"; }

  std::string Caption;
  std::string Hint;
  TShortCut ShortCut = scNone;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  TBitmap& Bitmap() { return bitmap_; }
  TNotifyEvent OnClick;

  int Count() const { return static_cast<int>(items_.size()); }
  /// Raises EListError outside 0..Count-1.
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  /// Appends `item` (taking it from another parent first).
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  int IndexOf(const TMenuItem* item) const;
  /// The item of `caption` among the direct items ('&' ignored), or null.
  TMenuItem* Find(const std::string& caption) const;

  /// Fires OnClick when the item is enabled.
  void Click();

 private:
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  TBitmap bitmap_;
};

class TMenu : public rtl::TComponent {
 public:
  explicit TMenu(rtl::TComponent* owner);
  ~TMenu() override;
  std::string ClassName() const override { return "TMenu"; }
  /// The root item; the menu's entries are its items.
  TMenuItem* Items() const { return items_; }
  /// Clicks the visible, enabled item (at any depth) with that shortcut.
  bool IsShortCut(TShortCut shortCut);

 private:
  TMenuItem* items_;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(rtl::TComponent* owner) : TMenu(owner) {}
  std::string ClassName() const override { return "TMainMenu"; }
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(rtl::TComponent* owner) : TMenu(owner) {}
  std::string ClassName() const override { return "TPopupMenu"; }
  /// The control the menu was last shown for.
  rtl::TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
};

}  // namespace forms
