#pragma once
// Forms, scroll boxes, the application object and the screen. The application
// object is one per process, shared by the host and every module loaded into
// it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Resources.h"
#include "platform/forms/UIDriver.h"

namespace forms {

class TMainMenu;
class TButtonControl;
using TShortCut = uint16_t;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
using TCloseEvent = std::function<void(rtl::TObject* sender, TCloseAction& action)>;
/// The application's exception handler: `e` is null when what was raised is
/// not an exception object.
using TExceptionEvent = std::function<void(rtl::TObject* sender, rtl::Exception* e)>;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TFormBorderStyle;
using TBorderIcons = uint8_t;
inline constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;

struct TScrollBar {
  bool Visible = true;
  int Margin = 0;
  int Range = 0;
  int Position = 0;
};

/// A window control with scroll bars.
class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(rtl::TComponent* owner) : TWinControl(owner) {}
  std::string ClassName() const override { return "TScrollingWinControl"; }
  bool AutoScroll = true;
  TScrollBar HorzScrollBar;
  TScrollBar VertScrollBar;
};

class TScrollBox : public TScrollingWinControl {
 public:
  explicit TScrollBox(rtl::TComponent* owner);
  std::string ClassName() const override { return "TScrollBox"; }
  /// bsNone or bsSingle.
  TFormBorderStyle BorderStyle = bsSingle;
};

/// A form: a top window (or one embedded in a host's frame) built from its
/// description in its constructor. Create forms with CreateForm<T>, which
/// finishes the creation: OnCreate runs, and a form whose description made
/// it visible shows itself, so its OnShow runs inside the creation.
class TCustomForm : public TScrollingWinControl {
 public:
  explicit TCustomForm(rtl::TComponent* owner);
  ~TCustomForm() override;
  std::string ClassName() const override { return "TCustomForm"; }

  /// Ends the creation: OnCreate, then the show of a visible form. Errors of
  /// either handler go to the application's exception handling, as errors of
  /// the form's messages do; the form stays. Runs once.
  void AfterConstruction();
  bool Created() const { return created_; }

  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState WindowState = wsNormal;
  /// Key presses reach the form's OnKeyPress before the focused control.
  bool KeyPreview = false;
  TPicture Icon;

  TMainMenu* Menu() const { return menu_.get(); }
  void SetMenu(TMainMenu* m);

  TWinControl* ActiveControl() const { return active_.get(); }
  /// Moves the focus (OnExit of the old, OnEnter of the new control).
  void SetActiveControl(TWinControl* c);

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r);
  bool Modal() const { return modal_; }

  /// Setting a created form visible shows it (OnShow runs at every showing);
  /// hiding it runs OnHide.
  void SetVisible(bool v) override;

  /// Closes the form: a modal form ends its modal loop with mrCancel; any
  /// other runs OnClose with caHide (caFree for the main form) and does what
  /// the handler leaves: hide, free later (Release), minimise or nothing.
  void Close();
  /// Shows the form modally through the UI driver and returns its modal
  /// result. Raises EInvalidOperation for a form that is already visible or
  /// disabled.
  TModalResult ShowModal();
  /// Frees the form once the current handling is done
  /// (Application->ProcessMessages).
  void Release();

  /// A key typed in the form with `shift` held. Enter and Escape with no
  /// shift key are the dialog's keys first: unless the focused control
  /// handles them itself (WantsKey), they press the button DialogButton
  /// names, and nobody sees them typed. Otherwise the form's OnKeyPress gets
  /// the key first when KeyPreview is set, then the focused control; a Tab
  /// that nobody swallowed moves the focus (backward with Shift), unless the
  /// focused control handles Tab itself. Returns the key as the handlers
  /// leave it (0 when a button or a handler took it, or for a Tab the form
  /// used), so that a backend knows whether its widget still gets it. Errors
  /// go to the caller.
  char PressKey(char key, TShiftState shift = 0);
  /// The button that `key` presses now: for Enter the focused button, else
  /// the first default button; for Escape the first Cancel button (the
  /// first in z-order, depth first, of those that can take the focus).
  /// Null when there is none, or for another key.
  TButtonControl* DialogButton(char key) const;
  /// Runs the menu item of `shortCut`, when the form's menu has one.
  bool IsShortCut(TShortCut shortCut);
  /// Alt and `key`: clicks the button whose caption marks `key` as its
  /// accelerator ("&Selección" and S, in either case), of those a person can
  /// reach now (shown and enabled), the one in front when two share the key.
  /// False when no button takes it (the menu bar's own letters come next).
  /// A backend asks after the menus' shortcuts, as the script mode does.
  bool PressAccelerator(char key);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;

 protected:
  void DoShow();
  void DoHide();

 private:
  rtl::TComponentRef<TMainMenu> menu_;
  rtl::TComponentRef<TWinControl> active_;
  TModalResult modalResult_ = mrNone;
  bool created_ = false;
  bool modal_ = false;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(rtl::TComponent* owner) : TCustomForm(owner) {}
  std::string ClassName() const override { return "TForm"; }
};

/// Builds a form (or any component) with its owner and ends its creation.
template <class T, class... Args>
T* CreateForm(rtl::TComponent* owner, Args&&... args) {
  auto form = std::make_unique<T>(owner, std::forward<Args>(args)...);
  T* f = form.release();
  if constexpr (std::is_base_of_v<TCustomForm, T>) f->AfterConstruction();
  return f;
}

/// A form shown modally, as the UI driver gets it (ShowModal): a backend
/// shows the form itself; a script answers with the default button.
class TModalFormDialog : public TDialog {
 public:
  explicit TModalFormDialog(TCustomForm& form) : form_(form) {}
  std::string Kind() const override { return "ModalForm"; }
  /// The caption, then the visible texts and buttons of the form.
  std::vector<std::string> Describe() const override;
  /// The user presses the default button; a form without one is closed.
  int AnswerDefault() override;
  TCustomForm& Form() const { return form_; }

 private:
  TCustomForm& form_;
};

// Message box flags and answers, as the system's message box has them.
inline constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                          MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
                          MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
                          MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                          MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
                          MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100,
                          MB_DEFBUTTON3 = 0x200;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7;
/// Help commands.
inline constexpr unsigned HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3;

class TApplicationEvents;

/// The application object.
class TApplication : public rtl::TComponent {
 public:
  explicit TApplication(rtl::TComponent* owner = nullptr);
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  std::string Title;
  /// Setting a different hint fires OnHint.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  TNotifyEvent OnHint;

  TExceptionEvent OnException;
  /// Handles the exception being handled now (call it inside a catch): an
  /// EAbort is dropped; otherwise OnException gets it (null when what was
  /// raised is not an exception object), or, without a handler, it is shown.
  /// Errors of the handler go to the caller.
  void HandleException(rtl::TObject* sender);
  /// The same for a given exception object (null: none).
  void HandleException(rtl::TObject* sender, rtl::Exception* e);
  /// Shows an error in a message box with the application's title.
  void ShowException(const rtl::Exception* e);
  /// Runs `handling` as the form library runs a message: an error goes to
  /// HandleException instead of the caller.
  void Dispatch(const std::function<void()>& handling, rtl::TObject* sender = nullptr);

  std::string HelpFile;
  /// Asks the help system (through the UI driver) to show `data` of
  /// HelpFile for `command`; true when it did.
  bool HelpCommand(unsigned command, intptr_t data);
  bool HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

  TCustomForm* MainForm() const { return mainForm_.get(); }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  /// Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = forms::CreateForm<T>(this);
    if (!MainForm()) SetMainForm(reference);
  }

  /// When set, a change of the system's regional settings is copied into the
  /// process's format settings.
  bool UpdateFormatSettings = true;

  /// Asks the application to end; the host's loop ends when it sees it.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  /// Withdraws an end request that a host has acted on, before it starts
  /// another session in the same process.
  void CancelTerminate() { terminated_ = false; }
  /// Lets pending input through the driver and frees released forms.
  void ProcessMessages();

  /// The system's message box, through the UI driver; returns IDOK, IDYES, ...
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);

  /// Modal dialogs begin and end: the first begin and the last end of nested
  /// dialogs fire OnModalBegin / OnModalEnd here and in every TApplicationEvents.
  void ModalStarted();
  void ModalFinished();
  int ModalLevel() const { return modalLevel_; }
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;

 private:
  friend class TApplicationEvents;
  friend class TCustomForm;
  void ReleaseLater(TCustomForm* form);
  std::string hint_;
  rtl::TComponentRef<TCustomForm> mainForm_;
  bool terminated_ = false;
  int modalLevel_ = 0;
  std::vector<TApplicationEvents*> events_;
  std::vector<std::unique_ptr<rtl::TComponentRef<TCustomForm>>> released_;
};

/// A component that receives the application's events (as many as wanted).
class TApplicationEvents : public rtl::TComponent {
 public:
  explicit TApplicationEvents(rtl::TComponent* owner);
  ~TApplicationEvents() override;
  std::string ClassName() const override { return "TApplicationEvents"; }
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;
};

/// The screen: the cursor and the registered cursors, and the forms.
class TScreen {
 public:
  /// The cursor every window of the application shows; crDefault lets each
  /// control show its own. Long work on the UI's thread sets crHourGlass
  /// around itself.
  TCursor Cursor() const { return cursor_; }
  /// Sets the cursor and tells the change notification (a Cursor change).
  void SetCursor(TCursor c);
  /// The cursor registered under `index`, or 0.
  HCURSOR Cursors(int index) const;
  /// Registers a cursor; registering 0 removes the entry, so the index then
  /// falls back to the default cursor.
  void SetCursors(int index, HCURSOR cursor);
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const;

 private:
  friend class TCustomForm;
  TCursor cursor_ = crDefault;
  std::vector<std::pair<int, HCURSOR>> cursors_;
  std::vector<TCustomForm*> forms_;
};

/// Whether `caption` marks `key` as its accelerator: the letter after a
/// single "&" ("&&" stands for an "&"), compared without case.
bool IsAccel(char key, const std::string& caption);

/// The process's application object and screen.
TApplication* Application();
TScreen* Screen();

}  // namespace forms
