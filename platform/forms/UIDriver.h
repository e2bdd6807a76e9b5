#pragma once
// The UI driver: everything a user would see or answer goes through it. A
// dialog (message box, message dialog, modal form, colour or save dialog, a
// component's own dialog, a report preview) is handed to the driver, which
// shows it and answers with a modal result. Tests and the menu host's script
// mode install a driver that records what was shown and answers from a
// script; the default driver answers as a user who presses the default button
// and writes nothing anywhere.
//
// A layer above this one adds a dialog of its own by deriving from TDialog
// (Kind, Describe, AnswerDefault) and handing it to RunModal, which fires the
// application's modal begin and end around it. A report preview is one such
// dialog: the report engine's preview hook can be pointed at RunModal.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

/// A modal result: which button closed a dialog.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                              mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9,
                              mrTryAgain = 10, mrContinue = 11, mrAll = 12, mrNoToAll = 13,
                              mrYesToAll = 14;

/// Something shown to the user that waits for an answer.
class TDialog {
 public:
  virtual ~TDialog() = default;
  /// What sort of dialog: "MessageBox", "MessageDlg", "ModalForm",
  /// "ColorDialog", "SaveDialog", "Help", or a layer's own name.
  virtual std::string Kind() const = 0;
  /// What a person would see, a line each (caption first).
  virtual std::vector<std::string> Describe() const = 0;
  /// The same lines handed over one at a time, for a reader that writes
  /// them as they come: a long report's preview then never holds the text
  /// of all its pages at once.
  virtual void DescribeEach(const std::function<void(const std::string&)>& line) const {
    for (const std::string& l : Describe()) line(l);
  }
  /// The answer of a user who presses the default button (filling in
  /// nothing); returns the modal result.
  virtual int AnswerDefault() = 0;
  /// Takes one line that a person types into the dialog (how a script fills
  /// it in); false when the dialog has nothing to type into or cannot read
  /// the line, which then changes nothing.
  virtual bool Enter(const std::string& line) {
    (void)line;
    return false;
  }
};

/// A window that shows how far a long task on the UI's own thread has gone;
/// it closes by itself when the task is done (when it is destroyed).
class TProgressWindow {
 public:
  virtual ~TProgressWindow() = default;
  /// `done` of `total` steps are done; the screen may redraw meanwhile.
  virtual void Update(int done, int total) = 0;
};

/// Shows dialogs and answers them.
class TUIDriver {
 public:
  virtual ~TUIDriver() = default;
  /// Opens a progress window titled `caption`; null when the driver shows
  /// none (the default: a task without a screen just runs).
  virtual std::unique_ptr<TProgressWindow> ShowProgress(const std::string& caption) {
    (void)caption;
    return nullptr;
  }
  /// Shows `dialog` until the user answers; returns the modal result (for a
  /// message box the button's identifier).
  virtual int Present(TDialog& dialog) = 0;
  /// Lets the user's pending input through (Application->ProcessMessages).
  virtual void ProcessMessages() {}
};

/// Answers every dialog with its default answer and shows nothing.
class TDefaultDriver : public TUIDriver {
 public:
  int Present(TDialog& dialog) override { return dialog.AnswerDefault(); }
};

/// The driver in use (the default driver until another is installed).
TUIDriver& UIDriver();
/// Installs `driver` (not owned; null puts the default driver back) and
/// returns the one it replaces.
TUIDriver* SetUIDriver(TUIDriver* driver);

/// Shows `dialog` through the driver as a modal dialog of the application:
/// the application's modal begin fires before and its modal end after, also
/// when the driver raises.
int RunModal(TDialog& dialog);

/// A driver that keeps what it was shown and answers from a script: each
/// answer is taken in turn; when the script has run out, the dialog gets its
/// default answer. Installs itself while it lives.
class TScriptedDriver : public TUIDriver {
 public:
  /// Answers a dialog; may work on it (fill in fields, press buttons).
  using Answer = std::function<int(TDialog&)>;
  struct Shown {
    std::string kind;
    std::vector<std::string> lines;  ///< as Describe gave them when shown
    int result = 0;
  };
  /// A progress window: its caption, each step it was told, and whether it
  /// has closed.
  struct Progress {
    std::string caption;
    std::vector<std::pair<int, int>> steps;
    bool closed = false;
  };

  TScriptedDriver();
  ~TScriptedDriver() override;
  TScriptedDriver(const TScriptedDriver&) = delete;
  TScriptedDriver& operator=(const TScriptedDriver&) = delete;

  int Present(TDialog& dialog) override;
  void ProcessMessages() override { ++processed_; }
  std::unique_ptr<TProgressWindow> ShowProgress(const std::string& caption) override;

  /// Queues an answer.
  TScriptedDriver& Then(Answer answer);
  /// Queues a fixed modal result.
  TScriptedDriver& ThenResult(int result);
  /// Queues the default answer.
  TScriptedDriver& ThenDefault();

  const std::vector<Shown>& History() const { return shown_; }
  const std::vector<Progress>& ProgressShown() const { return progress_; }
  /// The lines of every dialog shown, joined, for quick checks.
  std::string Transcript() const;
  size_t Pending() const { return script_.size(); }
  int ProcessMessagesCalls() const { return processed_; }
  void Clear() { shown_.clear(); script_.clear(); progress_.clear(); }

 private:
  std::deque<Answer> script_;
  std::vector<Shown> shown_;
  std::vector<Progress> progress_;
  TUIDriver* previous_ = nullptr;
  int processed_ = 0;
};

}  // namespace forms
