/*
 * Holds the state of a tree of controls and reports its changes through NotifyChange, without
 * drawing anything. Setters store the new value before they notify, so a listener that reads the
 * control back sees the new state. Fonts, colours and hint settings then run down to the children
 * that follow their parent. A size change goes down through AnchorChildren and Realign, and an
 * aligned child that moves asks its parent to lay out again. The parent pointer, the child list
 * and the tab list describe one relation, so they have to change together.
 */
#include "platform/forms/Controls.h"

#include <algorithm>
#include <map>

#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/rtl/SysUtils.h"

namespace forms {

namespace {
// Allocated once and never freed, so a window control destroyed during program exit can still
// erase its entry.
std::map<HWND, TWinControl*>& Handles() {
  static auto* handles = new std::map<HWND, TWinControl*>();
  return *handles;
}
// Handles count up by 4 from 65552 (65556, 65560); 0 stays free to mean that none has been made.
HWND nextHandle = 0x00010010;
TShiftState shiftState = 0;
}  // namespace

TShiftState KeyboardShiftState() { return shiftState; }
void SetKeyboardShiftState(TShiftState state) { shiftState = state; }

// --- TControl ----------------------------------------------------------------

TControl::TControl(rtl::TComponent* owner) : rtl::TComponent(owner) {
  font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  // A window control has said so before its children went.
  if (!destroyingTold_) Changed(TChange::Destroying);
  font_.OnChange = nullptr;
  if (parent_ && !parent_->tearingDown_) parent_->RemoveControl(this);
  else if (parent_) {
    // Reached when this control is destroyed while the parent is already deleting its children,
    // for instance along with a sibling that owns it. Leaving the list here keeps the parent's
    // loop from deleting it a second time.
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw rtl::EInvalidOperation("A control cannot have itself as its parent");
  // Walks up from the new parent: if that lies inside this control, the tree would become a ring
  // and the loops that follow Parent() would not end. The test precedes any change, so a refused
  // move leaves the old parent in place.
  if (auto* self = dynamic_cast<TWinControl*>(this); self && parent && self->ContainsControl(parent))
    throw rtl::EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetBoundsRaw(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // The maximum is applied before the minimum, so the minimum wins a conflict: with MaxWidth 100
  // and MinWidth 120, a width of 150 becomes 100 and then 120.
  if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
  if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
  width = std::max(width, constraints_.MinWidth);
  height = std::max(height, constraints_.MinHeight);
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const bool resized = width != width_ || height != height_;
  const bool moved = left != left_ || top != top_;
  if (!resized && !moved) return;
  SetBoundsRaw(left, top, width, height);
  Changed(TChange::Bounds);
  if (resized) {
    Resized();
    if (OnResize) OnResize(this);
  }
  // An aligned control's new size changes the room left for its siblings. When the parent's own
  // layout made this call, Realign returns at once because aligning_ is set.
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  // Runs for alNone too, since the siblings then share the room this control gave up.
  if (parent_) parent_->Realign();
}

void TControl::SetConstraints(const TSizeConstraints& c) {
  constraints_ = c;
  SetBounds(left_, top_, width_, height_);  // brings the present size within the limits
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed(TChange::Visible);
  if (parent_ && align_ != alNone) parent_->Realign();
  if (!v) {
    // A hidden control gives up the focus.
    if (auto* form = GetParentForm(this)) {
      if (auto* active = form->ActiveControl();
          active && (active == this || (dynamic_cast<TWinControl*>(this) &&
                                        static_cast<TWinControl*>(this)->ContainsControl(active))))
        form->SetActiveControl(nullptr);
    }
  }
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed(TChange::Enabled);
}

void TControl::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed(TChange::Caption);
  AdjustSize();
}

void TControl::SetHint(const std::string& v) {
  if (v == hint_) return;
  hint_ = v;
  Changed(TChange::Hint);
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
  Changed(TChange::Hint);
  ParentShowHintChanged();
}

void TControl::SetParentShowHint(bool v) {
  parentShowHint_ = v;
  if (v && parent_) {
    showHint_ = parent_->showHint_;
    Changed(TChange::Hint);
    ParentShowHintChanged();
  }
}

void TControl::SetColor(TColor v) {
  color_ = v;
  parentColor_ = false;
  Changed(TChange::Color);
  ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v && parent_) {
    color_ = parent_->color_;
    Changed(TChange::Color);
    ParentColorChanged();
  }
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v && parent_) {
    // Marks the change as the parent's: FontChanged, called through the font's OnChange, would
    // otherwise clear the parentFont_ just set.
    updatingFont_ = true;
    font_.Assign(parent_->font_);
    updatingFont_ = false;
    ParentFontChanged();
  }
}

void TControl::FontChanged() {
  if (!updatingFont_) parentFont_ = false;
  Changed(TChange::Font);
  AdjustSize();
  ParentFontChanged();
}

void TControl::Invalidate() {
  ++paintRequests_;
  Changed(TChange::Paint);
}

void TControl::ParentFontChanged() {}
void TControl::ParentColorChanged() {}
void TControl::ParentShowHintChanged() {}

void TControl::SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }

void TControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  Changed(TChange::ZOrder);
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.insert(list.begin(), this);
  Changed(TChange::ZOrder);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

// --- TWinControl ---------------------------------------------------------------

TWinControl::TWinControl(rtl::TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Told first, so that a backend lets go of this window before its children.
  Changed(TChange::Destroying);
  destroyingTold_ = true;
  // From here on Realign does nothing, and RemoveControl neither touches the focus nor notifies.
  tearingDown_ = true;
  if (handle_) Handles().erase(handle_);
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) {
    // Unlinked before the delete, so ~TControl finds no parent and does not call back into this
    // object. The last child is read afresh on each pass because deleting one may remove others
    // from the list.
    TControl* c = controls_.back();
    controls_.pop_back();
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
    c->parent_ = nullptr;
    delete c;
  }
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* c) {
  if (!c || c->parent_ == this) return;
  if (c->parent_) c->parent_->RemoveControl(c);
  controls_.push_back(c);
  c->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(c)) tabList_.push_back(w);
  if (c->parentFont_) {
    c->updatingFont_ = true;
    c->font_.Assign(font_);
    c->updatingFont_ = false;
  }
  // Written straight to the field, since SetColor would clear the flag that makes the child follow
  // its parent. The child gets no Color notice of its own; the Parent notice below comes once the
  // values are in place.
  if (c->parentColor_) c->color_ = color_;
  if (c->parentShowHint_) c->showHint_ = showHint_;
  c->ParentFontChanged();
  c->ParentColorChanged();
  c->ParentShowHintChanged();
  c->Changed(TChange::Parent);
  if (c->align_ != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it == controls_.end()) return;
  if (!tearingDown_) {
    if (auto* form = GetParentForm(this)) {
      TWinControl* active = form->ActiveControl();
      auto* w = dynamic_cast<TWinControl*>(c);
      // Drops the focus when it sits on the removed control or anywhere inside it, so the form
      // does not keep an active control that has left it.
      if (active && w && w->ContainsControl(active)) form->SetActiveControl(nullptr);
    }
  }
  controls_.erase(it);
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
  c->parent_ = nullptr;
  if (!tearingDown_) c->Changed(TChange::Parent);
  if (c->align_ != alNone && !tearingDown_) Realign();
}

bool TWinControl::ContainsControl(const TControl* c) const {
  for (; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

HWND TWinControl::Handle() {
  if (!handle_) {
    handle_ = nextHandle;
    nextHandle += 4;
    Handles()[handle_] = this;
  }
  return handle_;
}

int TWinControl::TabOrder() const {
  TWinControl* p = Parent();
  if (!p) return -1;
  auto it = std::find(p->tabList_.begin(), p->tabList_.end(), this);
  return it == p->tabList_.end() ? -1 : static_cast<int>(it - p->tabList_.begin());
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* p = Parent();
  if (!p) return;
  auto& list = p->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after the control is taken out, so the upper end is the number of its siblings: with
  // A, B, C, moving A to 5 gives B, C, A, and moving it to 1 gives B, A, C.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    // The form's own flags are tested before the loop stops here; whatever the form itself sits on
    // does not count.
    if (dynamic_cast<const TCustomForm*>(c)) break;
  }
  return true;
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(this);
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  // GetParentForm starts at the control itself, so a form finds itself here and the call does
  // nothing.
  if (form == this) return;
  if (!form || !CanFocus())
    throw rtl::EInvalidOperation("Cannot focus a disabled or invisible window");
  form->SetActiveControl(this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[i] == current) start = i;
  // Without a current control, forward starts at the first one and backward at the last.
  if (start < 0) start = goForward ? n - 1 : 0;
  // With three controls and none current, forward starts at 2 and steps to (2 + 1) % 3 = 0, while
  // backward starts at 0 and steps to (0 + 3 - 1) % 3 = 2. Adding n keeps the remainder from going
  // negative.
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[i];
    if (c == current) break;
    if (!c->CanFocus()) continue;
    if (checkTabStop && !c->TabStop()) continue;
    if (checkParent && current && c->Parent() != current->Parent()) continue;
    return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  const int oldW = ClientWidth(), oldH = ClientHeight();
  TControl::SetBounds(left, top, width, height);
  if (ClientWidth() != oldW || ClientHeight() != oldH) {
    AnchorChildren(oldW, oldH);
    Realign();
  }
}

// Keeps the distance to each anchored edge. If the client width grows from 200 to 220, a child at
// 150 that is 40 wide moves to 170 with akRight alone, and becomes 60 wide with akLeft and
// akRight. Aligned children are left to Realign.
void TWinControl::AnchorChildren(int oldWidth, int oldHeight) {
  const int dw = ClientWidth() - oldWidth, dh = ClientHeight() - oldHeight;
  for (TControl* c : controls_) {
    if (c->Align() != alNone) continue;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    const TAnchors a = c->Anchors();
    if (a & akRight) {
      if (a & akLeft) w += dw;
      else l += dw;
    }
    if (a & akBottom) {
      if (a & akTop) h += dh;
      else t += dh;
    }
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::AdjustClientRect(int&, int&, int&, int&) const {}

void TWinControl::Realign() {
  // SetBounds on an aligned child asks for Realign again; the flag drops that nested request,
  // which would otherwise recurse.
  if (aligning_ || tearingDown_) return;
  aligning_ = true;
  try {
    AlignControls();
  } catch (...) {
    // Without this reset, an exception from a resize handler would leave the flag set and block
    // every later layout.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

// Each side takes its strip off the rectangle the next ones share, in the order top, bottom, left,
// right, client. In a borderless 200 by 100 area, a top control 20 high and a left one 50 wide
// leave the client control 150 by 80 at (50, 20). Children with alNone or alCustom are not placed.
void TWinControl::AlignControls() {
  int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
  AdjustClientRect(left, top, right, bottom);
  auto aligned = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    // Stable by position, as the form library orders controls of one side.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        // Bottom and right sort by the far edge, largest first, so the outermost control is placed
        // first and stays outermost.
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    });
    return list;
  };
  for (TControl* c : aligned(alTop)) {
    c->SetBounds(left, top, std::max(0, right - left), c->Height());
    top += c->Height();
  }
  for (TControl* c : aligned(alBottom)) {
    c->SetBounds(left, bottom - c->Height(), std::max(0, right - left), c->Height());
    bottom -= c->Height();
  }
  for (TControl* c : aligned(alLeft)) {
    c->SetBounds(left, top, c->Width(), std::max(0, bottom - top));
    left += c->Width();
  }
  for (TControl* c : aligned(alRight)) {
    c->SetBounds(right - c->Width(), top, c->Width(), std::max(0, bottom - top));
    right -= c->Width();
  }
  // Several alClient children each get the whole remaining rectangle and so overlap.
  for (TControl* c : aligned(alClient))
    c->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void TWinControl::ParentFontChanged() {
  for (TControl* c : controls_) {
    // A child with its own font ends the handing down: its children follow it, not this control.
    if (!c->parentFont_) continue;
    c->updatingFont_ = true;
    c->font_.Assign(font_);
    c->updatingFont_ = false;
    c->ParentFontChanged();
  }
}

void TWinControl::ParentColorChanged() {
  for (TControl* c : controls_) {
    if (!c->parentColor_) continue;
    c->color_ = color_;
    c->Changed(TChange::Color);
    c->ParentColorChanged();
  }
}

void TWinControl::ParentShowHintChanged() {
  for (TControl* c : controls_) {
    if (!c->parentShowHint_) continue;
    c->showHint_ = showHint_;
    c->Changed(TChange::Hint);
    c->ParentShowHintChanged();
  }
}

// --- free functions -------------------------------------------------------------

bool SameCaption(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& s) {
    // Drops each '&' wherever it stands, so "&Save" and "sa&ve" compare equal.
    std::string r;
    for (char c : s)
      if (c != '&') r += c;
    return r;
  };
  return rtl::SameText(plain(a), plain(b));
}

TCustomForm* GetParentForm(const TControl* control) {
  for (const TControl* c = control; c; c = c->Parent())
    if (auto* f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
  return nullptr;
}

TWinControl* FindControl(HWND handle) {
  // A destroyed control's handle is not found either, since its destructor erased the entry.
  auto it = Handles().find(handle);
  return it == Handles().end() ? nullptr : it->second;
}

bool ShowWindow(HWND handle, int command) {
  TWinControl* c = FindControl(handle);
  if (!c) return false;
  // Any command other than SW_HIDE shows the control, and the result says only that the handle is
  // known.
  c->SetVisible(command != SW_HIDE);
  return true;
}

bool SetFocus(HWND handle) {
  TWinControl* c = FindControl(handle);
  if (!c || !c->CanFocus()) return false;
  // A visible, enabled form reports success without a change to its active control.
  if (dynamic_cast<TCustomForm*>(c)) return true;
  c->SetFocus();
  return true;
}

}  // namespace forms
