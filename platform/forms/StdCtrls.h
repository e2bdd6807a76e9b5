#pragma once
// Labels, edits, buttons and combo boxes.
#include <string>

#include "platform/forms/Controls.h"
#include "platform/forms/UIDriver.h"
#include "platform/rtl/Classes.h"

namespace forms {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

/// The items of a list control: a string list that tells the change
/// notification when its lines change (the sender is the control).
class TControlItems : public rtl::TStringList {
 public:
  explicit TControlItems(TControl* control) : control_(control) {}
  TControlItems(const TControlItems&) = delete;
  TControlItems& operator=(const TControlItems&) = delete;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string& s) override;

 private:
  void Changed() { NotifyChange(control_, TChange::Items); }
  TControl* control_;
};

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(rtl::TComponent* owner);
  std::string ClassName() const override { return "TCustomLabel"; }
  TAlignment Alignment = taLeftJustify;
  /// The label takes the width of its caption when the caption or the font
  /// changes (and, when it wraps, the height), keeping its left edge, its
  /// centre or its right edge as its alignment has it. It needs a text
  /// measure (SetTextMeasure); without one it keeps its size.
  bool AutoSize = true;
  bool Transparent = false;
  bool WordWrap = false;
  bool ShowAccelChar = true;

 protected:
  void AdjustSize() override;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(rtl::TComponent* owner) : TCustomLabel(owner) {}
  std::string ClassName() const override { return "TLabel"; }
};

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(rtl::TComponent* owner);
  std::string ClassName() const override { return "TCustomEdit"; }
  /// A changed text fires OnChange (also when code sets it).
  void SetCaption(const std::string& v) override;
  bool ReadOnly = false;
  int MaxLength = 0;
  char PasswordChar = 0;
  TNotifyEvent OnChange;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(rtl::TComponent* owner) : TCustomEdit(owner) {}
  std::string ClassName() const override { return "TEdit"; }
};

/// Base of the push buttons: Default, Cancel and ModalResult.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(rtl::TComponent* owner);
  std::string ClassName() const override { return "TButtonControl"; }
  /// Sets the form's modal result to ModalResult (when not mrNone), then OnClick.
  void Click() override;
  /// The button that Enter presses while the focus is on a control that is
  /// not a button.
  bool Default = false;
  /// The button that Escape presses.
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  /// Whether Enter presses this button now: it has the focus, or it is a
  /// default button and the focus is not on another button. A backend draws
  /// the active button with a heavier frame; the form tells it (a Paint
  /// change) when the focus moves.
  bool Active() const;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(rtl::TComponent* owner) : TButtonControl(owner) {}
  std::string ClassName() const override { return "TButton"; }
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
using enum TComboBoxStyle;

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(rtl::TComponent* owner);
  std::string ClassName() const override { return "TCustomComboBox"; }

  rtl::TStringList& Items() { return items_; }
  const rtl::TStringList& Items() const { return items_; }
  /// The selected item, -1 for none. Setting it from code does not fire
  /// OnChange; an index outside the items selects nothing.
  int ItemIndex() const;
  void SetItemIndex(int index);
  /// As the user picks an item: selects it and fires OnChange.
  void Select(int index);
  /// OnKeyPress, then, in a list (csDropDownList), a letter or digit picks
  /// the next item that begins with it, round to the first, as the system's
  /// lists do (OnChange fires when the item changes); that key goes no further.
  void KeyPress(char& key) override;

  TComboBoxStyle Style = csDropDown;
  bool Sorted = false;
  int DropDownCount = 8;
  TNotifyEvent OnChange;

 private:
  TControlItems items_{this};
  int itemIndex_ = -1;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(rtl::TComponent* owner) : TCustomComboBox(owner) {}
  std::string ClassName() const override { return "TComboBox"; }
};

}  // namespace forms
