#pragma once
// Message boxes, message dialogs and the common dialogs (colour, save), all
// shown through the UI driver as modal dialogs of the application.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/UIDriver.h"

namespace forms {

/// A button of a message dialog or box: its caption and the answer it gives.
struct TDialogButton {
  std::string caption;
  int result;
};

/// Base of the two message dialogs: a caption, a text, an icon and buttons.
class TMessageDialog : public TDialog {
 public:
  std::vector<std::string> Describe() const override;
  /// Presses the default button.
  int AnswerDefault() override;

  const std::string& Caption() const { return caption_; }
  const std::string& Text() const { return text_; }
  /// "error", "warning", "information", "question" or "".
  const std::string& Icon() const { return icon_; }
  const std::vector<TDialogButton>& Buttons() const { return buttons_; }
  int DefaultButton() const { return default_; }
  /// The answer of the button whose caption (without '&', any case) is
  /// `caption`; raises EInvalidOperation when there is no such button, so a
  /// script that expects another dialog stops.
  int Press(const std::string& caption) const;

 protected:
  std::string caption_, text_, icon_;
  std::vector<TDialogButton> buttons_;
  int default_ = 0;  // index into buttons_
};

/// The system's message box (Application->MessageBox).
class TMessageBoxDialog : public TMessageDialog {
 public:
  TMessageBoxDialog(std::string text, std::string caption, unsigned flags);
  std::string Kind() const override { return "MessageBox"; }
  unsigned Flags() const { return flags_; }

 private:
  unsigned flags_;
};

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
  mbClose
};
using enum TMsgDlgBtn;
/// A set of buttons: bit (1 << button).
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons Buttons(std::initializer_list<TMsgDlgBtn> list) {
  TMsgDlgButtons s = 0;
  for (TMsgDlgBtn b : list) s |= 1u << static_cast<int>(b);
  return s;
}
inline constexpr TMsgDlgButtons mbYesNo = Buttons({mbYes, mbNo});
inline constexpr TMsgDlgButtons mbYesNoCancel = Buttons({mbYes, mbNo, mbCancel});
inline constexpr TMsgDlgButtons mbOKCancel = Buttons({mbOK, mbCancel});
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = Buttons({mbAbort, mbRetry, mbIgnore});

/// The form library's message dialog (MessageDlg, ShowMessage).
class TMessageDlgDialog : public TMessageDialog {
 public:
  TMessageDlgDialog(std::string text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
  std::string Kind() const override { return "MessageDlg"; }
  TMsgDlgType Type() const { return type_; }
  int HelpContext() const { return helpContext_; }

 private:
  TMsgDlgType type_;
  int helpContext_;
};

/// Shows a message dialog and returns the modal result of the pressed button.
/// The caption is the type's ("Warning", "Error", "Information", "Confirm"),
/// or the application's title for mtCustom; the default button is OK, else
/// Yes, else the first.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
               int helpContext = 0);
/// A message with one OK button and the application's title as caption.
void ShowMessage(const std::string& text);

/// A common dialog: Execute shows it through the UI driver and answers true
/// when the user confirms.
class TCommonDialog : public rtl::TComponent, public TDialog {
 public:
  explicit TCommonDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  std::string ClassName() const override { return "TCommonDialog"; }
  bool Execute();
  int HelpContext = 0;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
};

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(rtl::TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TColorDialog"; }
  std::string Kind() const override { return "ColorDialog"; }
  std::vector<std::string> Describe() const override;
  /// OK with the colour as it stands.
  int AnswerDefault() override { return mrOk; }
  /// A colour as the form library writes colours (clRed, $00FF0000).
  bool Enter(const std::string& line) override;

  /// The colour shown first, and the one chosen after a confirmed Execute.
  TColor Color = clBlack;
  std::vector<std::string> CustomColors;
};

class TSaveDialog : public TCommonDialog {
 public:
  explicit TSaveDialog(rtl::TComponent* owner) : TCommonDialog(owner) {}
  std::string ClassName() const override { return "TSaveDialog"; }
  std::string Kind() const override { return "SaveDialog"; }
  std::vector<std::string> Describe() const override;
  /// Saving needs a name: OK when FileName holds one, else Cancel.
  int AnswerDefault() override;
  /// The file name.
  bool Enter(const std::string& line) override;

  std::string FileName;
  /// Added (with a point) to a confirmed name that has no extension.
  std::string DefaultExt;
  /// "description|pattern|description|pattern..."
  std::string Filter;
  int FilterIndex = 1;
  std::string Title;
  std::string InitialDir;

  /// The filter as (description, pattern) pairs.
  std::vector<std::pair<std::string, std::string>> FilterEntries() const;
  /// Called by Execute after a confirmation: applies DefaultExt.
  void Confirmed();
};

}  // namespace forms
