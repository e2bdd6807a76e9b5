/*
 * Builds the content of message boxes, message dialogs and the colour and save dialogs, and turns
 * their modal results into answers for the caller. The message dialog constructors decode flags or
 * button sets into one shared set of fields, which Describe renders as text lines and which
 * AnswerDefault and Press answer from. MessageDlg and Execute both show their dialog through
 * RunModal. Execute adds the show and close events and, for a confirmed save, completes the file
 * name.
 */
#include "platform/forms/Dialogs.h"

#include "platform/rtl/SysUtils.h"

namespace forms {

namespace {
// Splits at CR, LF or CR LF. The last piece is added even when empty, so "" gives one empty line
// and "a\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      // Takes CR LF as one break; otherwise "a\r\nb" would give three lines, with an empty one in
      // the middle.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  out.push_back(line);
  return out;
}
}  // namespace

std::vector<std::string> TMessageDialog::Describe() const {
  std::vector<std::string> lines{caption_};
  if (!icon_.empty()) lines.push_back("(" + icon_ + ")");
  for (const std::string& l : Lines(text_)) lines.push_back(l);
  std::string row;
  // Captions keep their '&', so a Yes/No box ends in "[&Sí] [&No]".
  for (const TDialogButton& b : buttons_) row += (row.empty() ? "[" : " [") + b.caption + "]";
  lines.push_back(row);
  return lines;
}

int TMessageDialog::AnswerDefault() {
  // Both derived constructors keep default_ inside buttons_, or at 0, so only an empty list needs
  // the test.
  return buttons_.empty() ? 0 : buttons_[static_cast<size_t>(default_)].result;
}

int TMessageDialog::Press(const std::string& caption) const {
  for (const TDialogButton& b : buttons_)
    if (SameCaption(b.caption, caption)) return b.result;
  throw rtl::EInvalidOperation("The dialog \"" + caption_ + "\" has no button " + caption);
}

// The flags pack three choices: the lowest hex digit picks the buttons, the second the icon and
// the third the default button.
TMessageBoxDialog::TMessageBoxDialog(std::string text, std::string caption, unsigned flags)
    : flags_(flags) {
  text_ = std::move(text);
  caption_ = std::move(caption);
  switch (flags & 0xF0) {
    case MB_ICONSTOP: icon_ = "error"; break;
    case MB_ICONQUESTION: icon_ = "question"; break;
    case MB_ICONWARNING: icon_ = "warning"; break;
    case MB_ICONINFORMATION: icon_ = "information"; break;
    // The icon name stays empty, and Describe then leaves its line out.
    default: break;
  }
  // The captions of the system's message box on a Spanish desktop.
  const TDialogButton ok{"Aceptar", IDOK}, cancel{"Cancelar", IDCANCEL}, abort{"&Anular", IDABORT},
      retry{"&Reintentar", IDRETRY}, ignore{"&Omitir", IDIGNORE}, yes{"&Sí", IDYES}, no{"&No", IDNO};
  switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons_ = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons_ = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: buttons_ = {yes, no, cancel}; break;
    case MB_YESNO: buttons_ = {yes, no}; break;
    case MB_RETRYCANCEL: buttons_ = {retry, cancel}; break;
    // An unknown button value falls back to a single OK, so a message box has at least one button.
    default: buttons_ = {ok}; break;
  }
  // The third digit counts from 0: MB_YESNO with 0x100 gives 1, the No button. With 0x300 it gives
  // 3, past the two buttons, so the first one becomes the default.
  const int wanted = static_cast<int>((flags & 0xF00) >> 8);
  default_ = wanted < static_cast<int>(buttons_.size()) ? wanted : 0;
}

TMessageDlgDialog::TMessageDlgDialog(std::string text, TMsgDlgType type, TMsgDlgButtons buttons,
                                     int helpContext)
    : type_(type), helpContext_(helpContext) {
  text_ = std::move(text);
  switch (type) {
    case mtWarning: caption_ = "Warning"; icon_ = "warning"; break;
    case mtError: caption_ = "Error"; icon_ = "error"; break;
    case mtInformation: caption_ = "Information"; icon_ = "information"; break;
    case mtConfirmation: caption_ = "Confirm"; icon_ = "question"; break;
    case mtCustom: caption_ = Application()->Title; break;
  }
  // The table's order fixes the order on the dialog, whatever order the set was written in:
  // Buttons({mbCancel, mbOK}) still shows OK before Cancel.
  static const struct {
    TMsgDlgBtn button;
    const char* caption;
    int result;
  } kButtons[] = {{mbYes, "&Yes", mrYes},         {mbNo, "&No", mrNo},
                  {mbOK, "OK", mrOk},             {mbCancel, "Cancel", mrCancel},
                  {mbAbort, "&Abort", mrAbort},   {mbRetry, "&Retry", mrRetry},
                  {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},
                  {mbNoToAll, "N&o to All", mrNoToAll}, {mbYesToAll, "Yes to &All", mrYesToAll},
                  {mbHelp, "&Help", mrHelp},      {mbClose, "&Close", mrClose}};
  int okAt = -1, yesAt = -1;
  for (const auto& b : kButtons) {
    if (!(buttons & (1u << static_cast<int>(b.button)))) continue;
    // Taken before the push, the size is the index this button is about to get.
    if (b.button == mbOK) okAt = static_cast<int>(buttons_.size());
    if (b.button == mbYes) yesAt = static_cast<int>(buttons_.size());
    buttons_.push_back({b.caption, b.result});
  }
  // With Yes, No and OK in the set, okAt is 2 and wins over yesAt 0. Abort, Retry and Ignore leave
  // both at -1, so Abort at 0 is the default.
  default_ = okAt >= 0 ? okAt : yesAt >= 0 ? yesAt : 0;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  TMessageDlgDialog dialog(text, type, buttons, helpContext);
  return RunModal(dialog);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtCustom, Buttons({mbOK}), 0); }

// Raises OnClose after an answer and also when showing the dialog throws, before the exception
// goes on to the caller.
bool TCommonDialog::Execute() {
  if (OnShow) OnShow(this);
  int result;
  try {
    result = RunModal(*this);
  } catch (...) {
    if (OnClose) OnClose(this);
    throw;
  }
  const bool ok = result == mrOk || result == IDOK;
  if (ok)
    if (auto* save = dynamic_cast<TSaveDialog*>(this)) save->Confirmed();
  if (OnClose) OnClose(this);
  return ok;
}

std::vector<std::string> TColorDialog::Describe() const {
  return {"Color", ColorToString(Color), "[OK] [Cancel]"};
}

std::vector<std::string> TSaveDialog::Describe() const {
  std::vector<std::string> lines{Title.empty() ? "Save As" : Title};
  std::string filters;
  // A filter of "Text|*.txt|All|*.*" becomes the line "Text (*.txt), All (*.*)".
  for (const auto& [d, p] : FilterEntries()) filters += (filters.empty() ? "" : ", ") + d + " (" + p + ")";
  if (!filters.empty()) lines.push_back(filters);
  lines.push_back(FileName);
  lines.push_back("[Save] [Cancel]");
  return lines;
}

int TSaveDialog::AnswerDefault() { return FileName.empty() ? mrCancel : mrOk; }

bool TSaveDialog::Enter(const std::string& line) {
  // An empty line is refused and leaves the earlier file name as it was.
  if (line.empty()) return false;
  FileName = line;
  return true;
}

bool TColorDialog::Enter(const std::string& line) {
  try {
    // The assignment happens only once the text has converted, so a refused line leaves Color
    // unchanged. Errors other than EConvertError pass to the caller.
    Color = StringToColor(rtl::Trim(line));
  } catch (const rtl::EConvertError&) {
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> TSaveDialog::FilterEntries() const {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : Filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part has no '|' after it and is added here; an empty filter adds none and yields no
  // pairs.
  if (!Filter.empty()) parts.push_back(cur);
  // Stops before a description that lacks its pattern: "A|*.a|B" yields only the pair A and *.a.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

void TSaveDialog::Confirmed() {
  if (DefaultExt.empty() || FileName.empty()) return;
  const size_t slash = FileName.find_last_of("\\/");
  const size_t dot = FileName.find_last_of('.');
  // A point counts as an extension only after the last slash. With DefaultExt "txt",
  // "dir.v2/report" becomes "dir.v2/report.txt", while "report.csv" stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    FileName += "." + DefaultExt;
}

}  // namespace forms
