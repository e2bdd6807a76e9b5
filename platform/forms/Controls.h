#pragma once
// Controls: geometry, parents and children, alignment and anchors, captions,
// colours and fonts with their parent flags, hints, focus and tab order, and a
// window handle made on first use. Nothing is drawn; a backend reads the state
// and hears of its changes through the change notification (Changes.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Changes.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Component.h"

namespace forms {

using HWND = uintptr_t;
using TNotifyEvent = rtl::TNotifyEvent;

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                         crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                         crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                         crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                         crSizeAll = -22;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using enum TAlign;

using TAnchors = uint8_t;
inline constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;

using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

/// OnKeyPress: the handler may change the key; character 0 swallows it.
using TKeyPressEvent = std::function<void(rtl::TObject* sender, char& key)>;

/// Size limits of a control; 0 means no limit.
struct TSizeConstraints {
  int MaxHeight = 0;
  int MaxWidth = 0;
  int MinHeight = 0;
  int MinWidth = 0;
};

class TWinControl;
class TCustomForm;
class TPopupMenu;

/// A control: something with a place on a parent.
class TControl : public rtl::TComponent {
 public:
  explicit TControl(rtl::TComponent* owner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  // --- parent -------------------------------------------------------------
  TWinControl* Parent() const { return parent_; }
  /// Moves the control to another parent (null takes it off). A control with
  /// ParentFont/ParentColor/ParentShowHint takes the new parent's values.
  virtual void SetParent(TWinControl* parent);

  // --- geometry -----------------------------------------------------------
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Sets the four at once; the size is kept within Constraints.
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  void SetClientWidth(int v) { SetWidth(v + (width_ - ClientWidth())); }
  void SetClientHeight(int v) { SetHeight(v + (height_ - ClientHeight())); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a) { anchors_ = a; }
  const TSizeConstraints& Constraints() const { return constraints_; }
  /// New limits; the current size is brought within them.
  void SetConstraints(const TSizeConstraints& c);
  void SetMaxHeight(int v) { auto c = constraints_; c.MaxHeight = v; SetConstraints(c); }
  void SetMaxWidth(int v) { auto c = constraints_; c.MaxWidth = v; SetConstraints(c); }

  // --- state --------------------------------------------------------------
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  /// Visible, and every parent up to the top visible too.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);

  /// The control's text (Caption and Text are the same property).
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& v);
  const std::string& Text() const { return caption_; }
  void SetText(const std::string& v) { SetCaption(v); }

  /// The hint text (a class may make it from elsewhere).
  virtual std::string Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);

  /// The control's font; changing it clears ParentFont.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);

  bool ParentBiDiMode = true;
  bool ParentCustomHint = true;
  TCursor Cursor = crDefault;
  int HelpContext = 0;

  TPopupMenu* PopupMenu() const { return popupMenu_.get(); }
  void SetPopupMenu(TPopupMenu* m);

  // --- z-order ------------------------------------------------------------
  /// Last in the parent's list: drawn over its siblings.
  void BringToFront();
  /// First in the parent's list: drawn under its siblings.
  void SendToBack();

  // --- events -------------------------------------------------------------
  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

  /// Runs the click behaviour (OnClick and whatever the class adds), as when
  /// the user presses the control. Exceptions go to the caller.
  virtual void Click();
  /// The mouse came over the control / left it.
  void MouseEnter();
  void MouseLeave();
  /// Asks the backend to draw the control again.
  void Invalidate();
  void Repaint() { Invalidate(); }
  /// How many times the control asked to be drawn again.
  int PaintRequests() const { return paintRequests_; }

 protected:
  friend class TWinControl;
  // Hand a changed font, colour or hint setting down to the children that
  // take their parent's; a control without children has none to tell.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void ParentShowHintChanged();
  /// Called after the size changed.
  virtual void Resized() {}
  /// Called after the caption or the font changed: a control that sizes
  /// itself to its text does so here.
  virtual void AdjustSize() {}
  void SetBoundsRaw(int left, int top, int width, int height);
  /// Tells the backend what changed.
  void Changed(TChange what) { NotifyChange(this, what); }

  TFont font_;

 private:
  void FontChanged();
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  TSizeConstraints constraints_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  bool parentFont_ = true;
  bool updatingFont_ = false;
  bool destroyingTold_ = false;
  rtl::TComponentRef<TPopupMenu> popupMenu_;
  int paintRequests_ = 0;
};

/// A control with a window of its own: it holds children, takes the focus
/// and has a place in its parent's tab order.
class TWinControl : public TControl {
 public:
  explicit TWinControl(rtl::TComponent* owner);
  /// Destroys the child controls too, as the form library does.
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  /// Children in z-order (first is at the bottom). Raises EListError outside.
  TControl* Controls(int index) const;
  void InsertControl(TControl* c);
  virtual void RemoveControl(TControl* c);
  /// Whether `c` is this control or lies inside it.
  bool ContainsControl(const TControl* c) const;

  /// The window handle, made the first time it is asked for.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  /// A foreign window the control is embedded in (the host's frame).
  HWND ParentWindow = 0;

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  /// Position in the parent's tab order; -1 without a parent.
  int TabOrder() const;
  /// Moves the control in the parent's tab order (clamped to the list).
  void SetTabOrder(int order);

  /// Visible and enabled, with every parent up to the form.
  bool CanFocus() const;
  bool Focused() const;
  /// Makes this the active control of its form. Raises EInvalidOperation
  /// "Cannot focus a disabled or invisible window" when it cannot take it.
  void SetFocus();

  /// The controls inside this one in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  /// The control after (or before) `current` in tab order among the controls
  /// inside this one, going round at the end; with `checkTabStop` only tab
  /// stops, with `checkParent` only controls with `current`'s parent. Only
  /// controls that can take the focus qualify; null when none does.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  /// Focuses the next control as FindNextControl finds it (parents not checked).
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  /// A key typed while this control has the focus: OnKeyPress.
  virtual void KeyPress(char& key);
  /// Whether the control, when it has the focus, handles `key` itself (Tab,
  /// Enter or Escape): the form then neither moves the focus with it nor
  /// presses a button. A grid with its tab option takes Tab.
  virtual bool WantsKey(char key) const {
    (void)key;
    return false;
  }

  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void SetBounds(int left, int top, int width, int height) override;
  /// Lays out the aligned children in the client area.
  void Realign();

 protected:
  void ParentFontChanged() override;
  void ParentColorChanged() override;
  void ParentShowHintChanged() override;
  /// The area aligned children share (the client area less borders).
  virtual void AdjustClientRect(int& left, int& top, int& right, int& bottom) const;
  virtual void AlignControls();
  void AnchorChildren(int oldWidth, int oldHeight);

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  HWND handle_ = 0;
  bool tabStop_ = false;
  bool tearingDown_ = false;
  bool aligning_ = false;
};

/// A control drawn on its parent's window (labels, speed buttons, images).
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(rtl::TComponent* owner) : TControl(owner) {}
  std::string ClassName() const override { return "TGraphicControl"; }
};

/// A window control that draws itself (panels, grids).
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(rtl::TComponent* owner) : TWinControl(owner) {}
  std::string ClassName() const override { return "TCustomControl"; }
};

/// Whether two captions name the same thing, as a user reads them: '&'
/// accelerator marks and the letter case of ASCII letters set aside.
bool SameCaption(const std::string& a, const std::string& b);
/// The form that holds `control`, or null.
TCustomForm* GetParentForm(const TControl* control);
/// The control of a window handle, or null.
TWinControl* FindControl(HWND handle);

// The few window calls the system makes on handles.
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_RESTORE = 9;
/// Shows or hides the control of `handle`; false for a handle that names none.
bool ShowWindow(HWND handle, int command);
/// Gives the focus to the control of `handle`; false when there is none or it
/// cannot take it.
bool SetFocus(HWND handle);

/// The shift keys held while the current key is handled (set by whoever
/// delivers the key, as the keyboard state would be).
TShiftState KeyboardShiftState();
void SetKeyboardShiftState(TShiftState state);

}  // namespace forms
