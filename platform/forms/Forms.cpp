/*
 * Runs the life of forms, the application and screen objects, and the hand-over of dialogs to the
 * current UI driver. ShowModal and RunModal both enclose the driver's Present in ModalStarted and
 * ModalFinished, on exceptions too, so the modal level stays balanced. Code run through Dispatch
 * has its exceptions reported by HandleException instead of passed on. Released forms wait in a
 * list until ProcessMessages deletes them. A scripted driver can stand in for a person: it answers
 * dialogs from a queue and records what was shown.
 */
#include "platform/forms/Forms.h"

#include <algorithm>

#include "platform/forms/Buttons.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace forms {

namespace {

// The first button of `form` (depth first, in z-order) that can be pressed
// and passes `test`.
TButtonControl* FindButton(const TWinControl* parent, const std::function<bool(TButtonControl*)>& test) {
  // A hidden or disabled container is skipped with everything inside it.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButtonControl*>(c); b && test(b)) return b;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (auto* found = FindButton(w, test)) return found;
  }
  return nullptr;
}

// The button inside `parent` that the accelerator `key` presses: in front
// first, as a person sees them, children before the controls behind.
TControl* FindAccelerated(const TWinControl* parent, char key) {
  // Runs backwards because later children lie in front of earlier ones.
  for (int i = parent->ControlCount() - 1; i >= 0; --i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    // Speed buttons are tested separately from TButtonControl. Any other control's '&' is ignored,
    // though the search still goes inside it.
    const bool button = dynamic_cast<TButtonControl*>(c) || dynamic_cast<TSpeedButton*>(c);
    if (button && IsAccel(key, c->Caption())) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* found = FindAccelerated(w, key)) return found;
  }
  return nullptr;
}

// Every button inside `parent`, shown or not.
void ForEachButton(const TWinControl* parent, const std::function<void(TButtonControl*)>& each) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* b = dynamic_cast<TButtonControl*>(c)) each(b);
    if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachButton(w, each);
  }
}

// Carries a help request to the driver. Its default answer of 1 makes HelpCommand return true,
// since any result but 0 counts as success.
class THelpDialog : public TDialog {
 public:
  THelpDialog(std::string file, unsigned command, intptr_t data)
      : file_(std::move(file)), command_(command), data_(data) {}
  std::string Kind() const override { return "Help"; }
  std::vector<std::string> Describe() const override {
    return {"Help", file_, std::to_string(command_) + " " + std::to_string(data_)};
  }
  int AnswerDefault() override { return 1; }

 private:
  std::string file_;
  unsigned command_;
  intptr_t data_;
};

}  // namespace

// --- TModalFormDialog ------------------------------------------------------------

namespace {
// Writes visible controls as text: buttons in brackets, captions of controls without a window as
// they are, and edits by their content. A container's caption is left out, but its children are
// described.
void DescribeControls(const TWinControl* parent, std::vector<std::string>& lines) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    if (dynamic_cast<const TButtonControl*>(c)) {
      if (!c->Caption().empty()) lines.push_back("[" + c->Caption() + "]");
    } else if (!c->Caption().empty() && !dynamic_cast<const TWinControl*>(c)) {
      lines.push_back(c->Caption());
    } else if (dynamic_cast<const TCustomEdit*>(c)) {
      lines.push_back(c->Text());
    }
    if (auto* w = dynamic_cast<const TWinControl*>(c)) DescribeControls(w, lines);
  }
}
}  // namespace

std::vector<std::string> TModalFormDialog::Describe() const {
  std::vector<std::string> lines{form_.Caption()};
  DescribeControls(&form_, lines);
  return lines;
}

int TModalFormDialog::AnswerDefault() {
  TButtonControl* b = FindButton(&form_, [](TButtonControl* x) { return x->Default; });
  if (b) {
    // Clicked through Dispatch, so an exception in the handler is reported as for any event. If
    // the click leaves no modal result, the answer falls through to mrCancel.
    Application()->Dispatch([b] { b->Click(); }, b);
    if (form_.ModalResult() != mrNone) return form_.ModalResult();
  }
  return mrCancel;
}

// --- TScrollBox ------------------------------------------------------------------

TScrollBox::TScrollBox(rtl::TComponent* owner) : TScrollingWinControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetParentColor(true);
  SetTabStop(false);
}

// --- TCustomForm -----------------------------------------------------------------

TCustomForm::TCustomForm(rtl::TComponent* owner) : TScrollingWinControl(owner) {
  // Forms are created hidden; a description that wants them shown says so.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
  SetParentFont(false);
  // The screen keeps a plain pointer, which the destructor has to take out again.
  Screen()->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
  auto& list = Screen()->forms_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  active_ = nullptr;
}

// Finishes a form once its components exist, and only the first time. References between forms are
// resolved first, then each component and the form get Loaded, so OnCreate finds everything
// connected.
void TCustomForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  // Other units' descriptions may name this form's components (a data module
  // made first whose queries use the form's connection).
  rtl::GlobalFixupReferences();
  for (rtl::TComponent* c : ComponentList()) c->Loaded();
  Loaded();
  if (OnCreate) Application()->Dispatch([this] { OnCreate(this); }, this);
  if (Visible()) Application()->Dispatch([this] { DoShow(); }, this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::SetVisible(bool v) {
  if (v == Visible()) return;
  TScrollingWinControl::SetVisible(v);
  // Until then neither OnShow nor OnHide is raised; AfterConstruction raises OnShow for a form
  // left visible.
  if (!created_) return;  // the description is still being built
  if (v) Application()->Dispatch([this] { DoShow(); }, this);
  else Application()->Dispatch([this] { DoHide(); }, this);
}

void TCustomForm::SetMenu(TMainMenu* m) {
  menu_ = m;
  Changed(TChange::Menu);
}

void TCustomForm::SetModalResult(TModalResult r) {
  // Setting the same result again sends no second notice.
  if (r == modalResult_) return;
  modalResult_ = r;
  Changed(TChange::ModalResult);
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  TWinControl* old = active_.get();
  if (old == c) return;
  // Stored before OnExit and OnEnter run, so both handlers already see the new active control.
  active_ = c;
  Changed(TChange::Focus);
  // The button Enter presses goes with the focus: the ones whose frame may
  // change are drawn again.
  ForEachButton(this, [old, c](TButtonControl* b) {
    if (b == old || b == c || b->Default) b->Invalidate();
  });
  if (old && old->OnExit) old->OnExit(old);
  if (c && c->OnEnter) c->OnEnter(c);
}

void TCustomForm::Close() {
  // A modal form only gets its result here. ShowModal raises OnClose once the driver returns, so
  // raising it here too would ask twice.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  // Closing the main form frees it by default and any other form is hidden; OnClose may change the
  // action.
  TCloseAction action = Application()->MainForm() == this ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case caNone: break;
    case caHide: Hide(); break;
    case caMinimize: WindowState = wsMinimized; break;
    case caFree:
      Hide();
      if (Application()->MainForm() == this) Application()->Terminate();
      // Deletion is put off, since Close may have been called from a handler of this very form.
      Release();
      break;
  }
}

TModalResult TCustomForm::ShowModal() {
  // Tested before any state changes, so a refused call leaves the form as it was.
  if (Visible() || !Enabled() || modal_)
    throw rtl::EInvalidOperation("Cannot make a visible window modal");
  if (!created_) AfterConstruction();
  modal_ = true;
  // Clears the result of an earlier run, which would otherwise win over the driver's new answer.
  modalResult_ = mrNone;
  Application()->ModalStarted();
  TModalResult result = mrNone;
  try {
    Show();
    TModalFormDialog dialog(*this);
    for (;;) {
      const int answer = UIDriver().Present(dialog);
      // A result set on the form wins over the driver's answer. If both are mrNone the result
      // becomes mrCancel, so the caller never gets mrNone.
      if (modalResult_ == mrNone) modalResult_ = answer == mrNone ? mrCancel : answer;
      // OnClose may keep the form open (caNone): the user goes on.
      TCloseAction action = caHide;
      if (OnClose) OnClose(this, action);
      if (action != caNone) {
        result = modalResult_;
        if (action == caFree) Release();
        break;
      }
      // Without this reset, the refused result would be taken again after the next Present.
      modalResult_ = mrNone;
    }
    Hide();
  } catch (...) {
    modal_ = false;
    // Calls the base version directly, so OnHide is not raised while an exception is on its way.
    TControl::SetVisible(false);
    Application()->ModalFinished();
    throw;
  }
  modal_ = false;
  Application()->ModalFinished();
  return result;
}

void TCustomForm::Release() { Application()->ReleaseLater(this); }

// Passes a typed key through the form and returns what is left of it, 0 when it was used up. The
// order is dialog button, form preview, active control, then Tab navigation.
char TCustomForm::PressKey(char key, TShiftState shift) {
  const TShiftState before = KeyboardShiftState();
  SetKeyboardShiftState(shift);
  // Puts the old shift state back on every way out, exceptions included.
  struct Restore {
    TShiftState s;
    ~Restore() { SetKeyboardShiftState(s); }
  } restore{before};
  TWinControl* active = ActiveControl();
  // Enter and Escape press their button when the key goes down, before
  // anybody sees it typed, as the system's dialogs have it.
  if ((key == '\r' || key == 27) && shift == 0 && !(active && active->WantsKey(key)))
    if (TButtonControl* b = DialogButton(key)) {
      b->Click();
      return 0;
    }
  if (KeyPreview) KeyPress(key);
  // Read again because the preview handler may have moved the focus.
  active = ActiveControl();
  // Leaves out the form itself, which would otherwise get the key a second time after the preview.
  if (key != 0 && active && active != this) active->KeyPress(key);
  // A control that handled Tab itself, as a data grid does, has set the key to 0, so the focus
  // stays.
  if (key == '\t' && !(active && active->WantsKey(key))) {
    SelectNext(active, (shift & ssShift) == 0, true);
    key = 0;
  }
  return key;
}

TButtonControl* TCustomForm::DialogButton(char key) const {
  if (key == '\r') {
    // On Enter a focused button goes before the form's default button.
    if (auto* b = dynamic_cast<TButtonControl*>(ActiveControl()); b && b->CanFocus()) return b;
    return FindButton(this, [](TButtonControl* b) { return b->Default && b->CanFocus(); });
  }
  if (key == 27) return FindButton(this, [](TButtonControl* b) { return b->Cancel && b->CanFocus(); });
  return nullptr;
}

bool TCustomForm::IsShortCut(TShortCut shortCut) {
  TMainMenu* menu = Menu();
  return menu && menu->IsShortCut(shortCut);
}

bool TCustomForm::PressAccelerator(char key) {
  if (!Enabled() || !Showing() || key == 0) return false;
  TControl* c = FindAccelerated(this, key);
  if (!c) return false;
  c->Click();
  return true;
}

bool IsAccel(char key, const std::string& caption) {
  // Comparing i + 1 with the size handles an empty caption and ignores a '&' at the very end.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      // "&&" stands for a plain ampersand, so both are passed over: in "Save && E&xit" the
      // accelerator is x.
      ++i;
      continue;
    }
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // The first single '&' decides and later ones are not looked at. Case is ignored for a to z
    // only; other bytes must match exactly.
    return upper(caption[i + 1]) == upper(key);
  }
  return false;
}

// --- TApplication ------------------------------------------------------------------

TApplication::TApplication(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TApplication::~TApplication() { released_.clear(); }

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint(this);
}

void TApplication::HandleException(rtl::TObject* sender) {
  // Only inside a catch block is there a current exception; called elsewhere, this reports without
  // one.
  std::exception_ptr current = std::current_exception();
  if (!current) {
    HandleException(sender, nullptr);
    return;
  }
  try {
    // Thrown again only to learn its type, so that handlers get the runtime's exception object
    // where there is one.
    std::rethrow_exception(current);
  } catch (rtl::Exception& e) {
    HandleException(sender, &e);
  } catch (std::exception& e) {
    // A foreign error keeps its text; its class is not the runtime's.
    rtl::Exception wrapped(e.what());
    HandleException(sender, &wrapped);
  } catch (...) {
    HandleException(sender, nullptr);
  }
}

void TApplication::HandleException(rtl::TObject* sender, rtl::Exception* e) {
  // EAbort ends an operation silently: neither OnException nor a message box sees it.
  if (e && dynamic_cast<rtl::EAbort*>(e)) return;
  if (OnException) OnException(sender, e);
  else ShowException(e);
}

void TApplication::ShowException(const rtl::Exception* e) {
  std::string text = e ? e->Message : "Exception";
  // Adds a point when the last byte sorts after '.': "Disk full" becomes "Disk full.", while
  // "Stop!" stays. The unsigned cast makes bytes from 0x80 up, such as the end of an accented
  // letter in UTF-8, count as letters do.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBox(text, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::Dispatch(const std::function<void()>& handling, rtl::TObject* sender) {
  try {
    handling();
  } catch (...) {
    // Without a sender the application itself is named as the source.
    HandleException(sender ? sender : this);
  }
}

bool TApplication::HelpCommand(unsigned command, intptr_t data) {
  THelpDialog dialog(HelpFile, command, data);
  return UIDriver().Present(dialog) != 0;
}

void TApplication::ProcessMessages() {
  UIDriver().ProcessMessages();
  // The list is moved out first, so a destructor that releases another form adds to a fresh list
  // for the next round and does not disturb this loop.
  auto pending = std::move(released_);
  released_.clear();
  // Where a reference holds no form any more, deleting null does nothing.
  for (auto& ref : pending) delete ref->get();
}

void TApplication::ReleaseLater(TCustomForm* form) {
  for (auto& ref : released_)
    if (ref->get() == form) return;
  released_.push_back(std::make_unique<rtl::TComponentRef<TCustomForm>>(form));
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  TMessageBoxDialog dialog(text, caption, flags);
  return RunModal(dialog);
}

void TApplication::ModalStarted() {
  // Only the outermost dialog raises the events. A message box over a modal form takes the level
  // from 1 to 2 and back, and the handlers hear nothing.
  if (++modalLevel_ != 1) return;
  if (OnModalBegin) OnModalBegin(this);
  auto list = events_;  // a handler may create or free others
  for (TApplicationEvents* ev : list)
    if (std::find(events_.begin(), events_.end(), ev) != events_.end() && ev->OnModalBegin)
      ev->OnModalBegin(ev);
}

void TApplication::ModalFinished() {
  // The test for 0 keeps an unmatched call from wrapping or lowering the count; otherwise only the
  // step from 1 to 0 goes on.
  if (modalLevel_ == 0 || --modalLevel_ != 0) return;
  if (OnModalEnd) OnModalEnd(this);
  auto list = events_;
  for (TApplicationEvents* ev : list)
    if (std::find(events_.begin(), events_.end(), ev) != events_.end() && ev->OnModalEnd)
      ev->OnModalEnd(ev);
}

TApplicationEvents::TApplicationEvents(rtl::TComponent* owner) : rtl::TComponent(owner) {
  Application()->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  auto& list = Application()->events_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// --- TScreen -----------------------------------------------------------------------

void TScreen::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  NotifyChange(nullptr, TChange::Cursor);
}

HCURSOR TScreen::Cursors(int index) const {
  for (const auto& [i, h] : cursors_)
    if (i == index) return h;
  return 0;
}

void TScreen::SetCursors(int index, HCURSOR cursor) {
  // Any entry for this index is removed first, so each index appears once; a cursor of 0 just
  // removes it.
  cursors_.erase(std::remove_if(cursors_.begin(), cursors_.end(),
                                [index](const auto& e) { return e.first == index; }),
                 cursors_.end());
  if (cursor) cursors_.emplace_back(index, cursor);
}

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return forms_[static_cast<size_t>(index)];
}

namespace {
// Exists for its side effect: initialising it registers a lookup of forms by name before the
// program uses one.
[[maybe_unused]] const bool formsFindable = [] {
  rtl::RegisterFindGlobalComponent([](const std::string& name) -> rtl::TComponent* {
    // Without this, an empty name would match the first form that has no name.
    if (name.empty()) return nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      if (rtl::SameText(f->Name(), name)) return f;
    }
    return nullptr;
  });
  return true;
}();
}  // namespace

TScreen* Screen() {
  static TScreen* screen = new TScreen();  // forms outlive every static that could free it
  return screen;
}

TApplication* Application() {
  // Made on first use, so code that runs during static initialisation can already call this.
  static TApplication* app = new TApplication();
  return app;
}

// --- the UI driver -------------------------------------------------------------------

namespace {
TDefaultDriver defaultDriver;
TUIDriver* currentDriver = nullptr;
}  // namespace

TUIDriver& UIDriver() { return currentDriver ? *currentDriver : defaultDriver; }

// Takes no ownership. Null selects the built-in driver, and a null return means that one was in
// use, so passing the returned value back restores the earlier state.
TUIDriver* SetUIDriver(TUIDriver* driver) {
  TUIDriver* old = currentDriver;
  currentDriver = driver;
  return old;
}

int RunModal(TDialog& dialog) {
  Application()->ModalStarted();
  int result;
  try {
    result = UIDriver().Present(dialog);
  } catch (...) {
    // Lowers the modal level before the exception leaves; otherwise OnModalEnd would never come.
    Application()->ModalFinished();
    throw;
  }
  Application()->ModalFinished();
  return result;
}

TScriptedDriver::TScriptedDriver() { previous_ = SetUIDriver(this); }

TScriptedDriver::~TScriptedDriver() {
  // Restores the earlier driver only while this one is still current, so a driver installed later
  // is not pushed aside.
  if (&UIDriver() == this) SetUIDriver(previous_);
}

int TScriptedDriver::Present(TDialog& dialog) {
  // Kept as an index because the answer may open further dialogs, which add to shown_ and can move
  // its elements.
  const size_t at = shown_.size();
  shown_.push_back(Shown{dialog.Kind(), dialog.Describe(), 0});
  int result;
  if (script_.empty()) {
    result = dialog.AnswerDefault();
  } else {
    Answer answer = std::move(script_.front());
    // Removed before it runs, so a dialog opened by this answer takes the next one in the script.
    script_.pop_front();
    result = answer(dialog);
  }
  shown_[at].result = result;
  return result;
}

std::unique_ptr<TProgressWindow> TScriptedDriver::ShowProgress(const std::string& caption) {
  // Kept by index: more windows may be opened while this one is shown.
  struct Window : TProgressWindow {
    // Refers to the driver's own list, so the window must not outlive the driver.
    std::vector<Progress>& list;
    size_t at;
    Window(std::vector<Progress>& l, size_t i) : list(l), at(i) {}
    ~Window() override {
      if (at < list.size()) list[at].closed = true;
    }
    void Update(int done, int total) override {
      if (at < list.size()) list[at].steps.emplace_back(done, total);
    }
  };
  progress_.push_back(Progress{caption, {}, false});
  return std::make_unique<Window>(progress_, progress_.size() - 1);
}

TScriptedDriver& TScriptedDriver::Then(Answer answer) {
  // Each call adds the answer for one more dialog, used in the order added; returning the driver
  // lets calls be chained.
  script_.push_back(std::move(answer));
  return *this;
}

TScriptedDriver& TScriptedDriver::ThenResult(int result) {
  return Then([result](TDialog&) { return result; });
}

TScriptedDriver& TScriptedDriver::ThenDefault() {
  return Then([](TDialog& d) { return d.AnswerDefault(); });
}

// Writes one line per dialog, without its result. An error box titled "Demo" with the text
// "Failed" and one button gives "MessageBox: Demo | (error) | Failed | [Aceptar] |".
std::string TScriptedDriver::Transcript() const {
  std::string out;
  for (const Shown& s : shown_) {
    out += s.kind + ":";
    for (const std::string& l : s.lines) out += " " + l + " |";
    out += "\n";
  }
  return out;
}

}  // namespace forms
