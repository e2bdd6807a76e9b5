/*
 * Plays a text script against a loaded module the way a person at the menu would: commands act on
 * the module's window, the dialogs they raise are answered from a queue, and the changes in the
 * window are printed. An answer has to be queued before the command that opens its dialog, because
 * the driver takes it while that command is still running. The module is loaded by the first line
 * that needs it, and its window is found through the handle it returned. Failed commands, answers
 * that do not fit and answers left over decide the exit code.
 */
#include "suite/menuhost/MenuHost.h"

#include "suite/server/LocalBridge.h"
#include "suite/server/SuiteServer.h"

#include <iomanip>
#include <istream>
#include <ostream>
#include <random>
#include <sstream>

#include "platform/data/DataSet.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/OleStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/os/DynLib.h"

namespace menuhost {

namespace {

// The module's exports, as the menu calls them.
using TZOpLoadDll = uint32_t (*)(rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR,
                                 rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR);
using TZOpLoadDllW = uint32_t (*)(const rtl::WideChar*, const rtl::WideChar*,
                                  const rtl::WideChar*, const rtl::WideChar*,
                                  const rtl::WideChar*, const rtl::WideChar*,
                                  const rtl::WideChar*, const rtl::WideChar*,
                                  const rtl::WideChar*);
using TZOpUnLoadDll = void (*)();
using TCambiarTamano = void (*)(int32_t, int32_t);
using TCambiarAltura = void (*)(int32_t);
// The parameter library's setter.
using TSetParams = void (*)(rtl::BSTR);

// Splits at white space, but a double-quoted run stays one word: click "a b" gives the two words
// click and a b.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> std::quoted(w)) out.push_back(w);
  return out;
}

// A caption as a person reads it: without the accelerator marks.
std::string Plain(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  return out;
}

// Ignores case and accelerator marks on both sides, so "&Guardar" matches "GUARDAR".
bool SameCaption(const std::string& a, const std::string& b) {
  return rtl::AnsiUpperCase(Plain(a)) == rtl::AnsiUpperCase(Plain(b));
}

// The dialog's own caption for the result comes first, then the standard name at that index (2 is
// "Cancel"), and a result outside 0 to 14 is printed as its number.
std::string ResultName(forms::TDialog& dialog, int result) {
  if (auto* m = dynamic_cast<forms::TMessageDialog*>(&dialog))
    for (const forms::TDialogButton& b : m->Buttons())
      if (b.result == result) return Plain(b.caption);
  static const char* const names[] = {"None",     "OK",    "Cancel", "Abort",   "Retry",
                                      "Ignore",   "Yes",   "No",     "Close",   "Help",
                                      "TryAgain", "Continue", "All", "NoToAll", "YesToAll"};
  if (result >= 0 && result < static_cast<int>(std::size(names))) return names[result];
  return std::to_string(result);
}

// Gives the modal result a common button word stands for, in English or Spanish, or -1 for an
// unknown word; callers test for r >= 0.
int CommonResult(const std::string& word) {
  // The suite's own dialogs draw their buttons in Spanish.
  for (auto [name, result] : {std::pair{"OK", forms::mrOk}, {"Save", forms::mrOk},
                              {"Open", forms::mrOk}, {"Cancel", forms::mrCancel},
                              {"Yes", forms::mrYes}, {"No", forms::mrNo},
                              {"Close", forms::mrClose}, {"Aceptar", forms::mrOk},
                              {"Guardar", forms::mrOk}, {"Abrir", forms::mrOk},
                              {"Cancelar", forms::mrCancel}, {"Sí", forms::mrYes},
                              {"Si", forms::mrYes}, {"Cerrar", forms::mrClose}})
    if (rtl::SameText(word, name)) return result;
  return -1;
}

// The form shown modally on top, if any.
forms::TCustomForm* TopModalForm() {
  // Walks the screen's list from its end, so of several modal forms the one with the highest index
  // is taken.
  for (int i = forms::Screen()->FormCount() - 1; i >= 0; --i)
    if (forms::Screen()->Forms(i)->Modal()) return forms::Screen()->Forms(i);
  return nullptr;
}

// A component owned directly wins over one of the same name deeper down; after that the search
// goes depth first. The owner must not be null.
rtl::TComponent* FindIn(const rtl::TComponent* owner, const std::string& name) {
  if (rtl::TComponent* c = owner->FindComponent(name)) return c;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (rtl::TComponent* c = FindIn(owner->Components(i), name)) return c;
  return nullptr;
}

// Climbs the chain of parents, since a control that is itself visible and enabled still cannot be
// used inside a hidden or disabled panel.
bool CanUse(const forms::TControl* c) {
  for (const forms::TControl* p = c; p; p = p->Parent())
    if (!p->Visible() || !p->Enabled()) return false;
  return true;
}

// The control's place among its siblings: the higher, the nearer the front.
int ZIndex(const forms::TControl* c) {
  const forms::TWinControl* parent = c->Parent();
  for (int i = 0; parent && i < parent->ControlCount(); ++i)
    if (parent->Controls(i) == c) return i;
  // A control without a parent ranks behind any sibling position, which start at 0.
  return -1;
}

// Fills one field of a modal form as a person types or picks it.
bool Fill(rtl::TComponent* c, const std::string& value) {
  // An edit takes whatever text it is given, while the lists below accept only a value that
  // matches one of their items. A value not in the list leaves the current choice as it was, and
  // the false result becomes a mismatch in Answer.
  if (auto* e = dynamic_cast<forms::TCustomEdit*>(c)) {
    e->SetText(value);
    return true;
  }
  auto find = [&](const rtl::TStrings& items) {
    for (int i = 0; i < items.Count(); ++i)
      if (SameCaption(items[i], value)) return i;
    return -1;
  };
  if (auto* cb = dynamic_cast<forms::TCustomComboBox*>(c)) {
    const int i = find(cb->Items());
    if (i >= 0) cb->Select(i);
    return i >= 0;
  }
  if (auto* rg = dynamic_cast<forms::TCustomRadioGroup*>(c)) {
    const int i = find(rg->Items());
    if (i >= 0) rg->SetItemIndex(i);
    return i >= 0;
  }
  return false;
}

// Searches the children depth first and returns the first button whose caption or component name
// matches. The test on the class name also lets in buttons that do not descend from
// TButtonControl.
forms::TControl* FindButton(const forms::TWinControl* parent, const std::string& caption) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if ((dynamic_cast<forms::TButtonControl*>(c) || c->ClassName().find("Button") != std::string::npos) &&
        (SameCaption(c->Caption(), caption) || rtl::SameText(c->Name(), caption)))
      return c;
    if (auto* w = dynamic_cast<forms::TWinControl*>(c))
      if (forms::TControl* found = FindButton(w, caption)) return found;
  }
  return nullptr;
}

}  // namespace

// --- settings -------------------------------------------------------------

TLoadSettings TLoadSettings::FromFile(const std::string& fileName) {
  TLoadSettings s;
  if (!rtl::FileExists(fileName))
    throw rtl::EFOpenError("Cannot open file \"" + fileName + "\"");
  rtl::TMemIniFile ini(fileName);
  // The present value is passed as the default, so a key absent from the file leaves the setting
  // as the structure initialised it.
  s.module = ini.ReadString("Modulo", "Nombre", s.module);
  s.leaveToken = ini.ReadBool("Modulo", "Token", s.leaveToken);
  s.wide = rtl::SameText(ini.ReadString("Modulo", "Llamada", ""), "W");
  // The keys count from 1 and the array from 0: key "1" fills args[0] and key "9" fills args[8].
  // An absent key gives an empty argument, so nine arguments are there to pass.
  for (int i = 0; i < 9; ++i) s.args[i] = ini.ReadString("Argumentos", std::to_string(i + 1), "");
  s.serverDatabase = ini.ReadString("Servidor", "Base", s.serverDatabase);
  s.serverDriver = ini.ReadString("Servidor", "Motor", s.serverDriver);
  if (const std::string port = ini.ReadString("Servidor", "Puerto", ""); !port.empty())
    s.serverPort = PortFromText(port);
  return s;
}

// The range is checked before the cast, so the narrowing to 16 bits loses nothing: "65535" passes,
// "0" and "65536" raise an error.
uint16_t TLoadSettings::PortFromText(const std::string& text) {
  int32_t n = 0;
  if (!rtl::TryStrToInt(rtl::Trim(text), n) || n < 1 || n > 65535)
    throw rtl::EConvertError("'" + text + "' is not a port number");
  return static_cast<uint16_t>(n);
}

// --- driver ---------------------------------------------------------------

THostDriver::THostDriver(std::ostream& out) : out_(out) { previous_ = forms::SetUIDriver(this); }

// Puts back the driver that was active when this one was made, so nested drivers have to end in
// the reverse order of their creation.
THostDriver::~THostDriver() { forms::SetUIDriver(previous_); }

void THostDriver::Queue(const std::string& answer) { answers_.push_back(answer); }

// Writes the dialog out, then settles it with the oldest queued answer, or with the dialog's
// default when the queue is empty. The result is returned to whoever runs the dialog.
int THostDriver::Present(forms::TDialog& dialog) {
  out_ << "[" << dialog.Kind() << "]";
  // Written as they come: a long report's pages are never all held as text.
  // Button rows read as the buttons are drawn: without the accelerator marks.
  bool first = true;
  dialog.DescribeEach([&](const std::string& line) {
    out_ << (first ? " " : "\n    ") << (line.starts_with("[") ? Plain(line) : line);
    first = false;
  });
  out_ << "\n";
  int result;
  if (answers_.empty()) {
    result = dialog.AnswerDefault();
  } else {
    const std::string answer = answers_.front();
    // The answer leaves the queue before it is used. Pressing a button on a modal form may raise a
    // further dialog, which comes back into Present and must find the next answer in front.
    answers_.pop_front();
    result = Answer(dialog, answer);
  }
  out_ << "  -> " << ResultName(dialog, result) << "\n";
  out_.flush();
  return result;
}

// Reads an answer as pieces separated by '|', of which the last is the button and the others are
// typed first. "Nombre=Ana | OK" types Nombre=Ana and presses OK; "Nombre=Ana |" types the same
// and, with an empty button, takes the default.
int THostDriver::Answer(forms::TDialog& dialog, const std::string& answer) {
  std::vector<std::string> pieces;
  for (size_t p = 0;;) {
    const size_t bar = answer.find('|', p);
    pieces.push_back(rtl::Trim(answer.substr(p, bar == std::string::npos ? std::string::npos : bar - p)));
    if (bar == std::string::npos) break;
    p = bar + 1;
  }
  const std::string button = pieces.back();
  pieces.pop_back();
  // A misfit is counted and reported, but the dialog still gets its default answer, so the script
  // can go on. RunScript turns the count into its exit code.
  auto mismatch = [&](const std::string& why) {
    ++mismatches_;
    out_ << "  (the script's answer \"" << answer << "\" does not fit: " << why << ")\n";
    return dialog.AnswerDefault();
  };

  forms::TCustomForm* modal = dialog.Kind() == "ModalForm" ? TopModalForm() : nullptr;
  // What the person types or picks in the dialog before pressing a button.
  auto type = [&](const std::string& piece) {
    // On a modal form a piece with '=' sets the named field. The split is at the first '=', so
    // "A=b=c" puts "b=c" into A. Other pieces go to the dialog's own Enter.
    const size_t eq = piece.find('=');
    if (modal && eq != std::string::npos) {
      rtl::TComponent* field = FindIn(modal, rtl::Trim(piece.substr(0, eq)));
      return field && Fill(field, rtl::Trim(piece.substr(eq + 1)));
    }
    return dialog.Enter(piece);
  };
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    // Pieces typed before the one that is refused stay in the dialog when the default answer is
    // taken.
    if (!type(piece)) return mismatch("the dialog does not take " + piece);
    out_ << "  typed: " << piece << "\n";
  }

  if (button.empty() || rtl::SameText(button, "default")) return dialog.AnswerDefault();
  // A number is returned as the modal result itself, without asking whether the dialog has such a
  // button. It comes before the captions, so a button captioned with a number cannot be chosen by
  // that caption.
  if (int32_t n; rtl::TryStrToInt(button, n)) return n;
  if (auto* m = dynamic_cast<forms::TMessageDialog*>(&dialog)) {
    // Captions are tried before meanings. "Yes" finds no caption on a dialog with "Sí" and "No",
    // but CommonResult turns it into mrYes, which the "Sí" button carries if that is its result.
    for (const forms::TDialogButton& b : m->Buttons())
      if (SameCaption(b.caption, button)) return b.result;
    // A script may name a button by its answer (OK, Yes) whatever its caption.
    if (const int r = CommonResult(button); r >= 0)
      for (const forms::TDialogButton& b : m->Buttons())
        if (b.result == r) return r;
  } else if (modal) {
    if (forms::TControl* b = FindButton(modal, button)) {
      forms::Application()->Dispatch([b] { b->Click(); }, b);
      // The click's handler decides the modal result; if it leaves mrNone, the answer reported is
      // Cancel.
      return modal->ModalResult() != forms::mrNone ? modal->ModalResult() : forms::mrCancel;
    }
  } else if (const int r = CommonResult(button); r >= 0) {
    return r;
  }
  // Without a bar, a line that is no button is what the person types before
  // confirming the dialog as it then stands.
  if (pieces.empty() && type(button)) {
    out_ << "  typed: " << button << "\n";
    return dialog.AnswerDefault();
  }
  // Reached with a bar in the answer when the last piece names no button: "a | b" has typed a by
  // now, and b is never tried as typed text.
  return mismatch("no button " + button);
}

// --- host -----------------------------------------------------------------

TMenuHost::TMenuHost(TLoadSettings settings, std::ostream& out)
    : settings_(std::move(settings)), out_(out), driver_(out) {
  // By now the members are built, so the driver is already installed when the frame and later the
  // module's window come up.
  frame_ = forms::CreateForm<forms::TForm>(forms::Application());
  frame_->SetName("FrmMenuZenvar");
  frame_->SetCaption("Menú ZENVAR");
  if (!forms::Application()->MainForm()) forms::Application()->SetMainForm(frame_);
  // A session before this one in the process may have asked the application
  // to end; that request was for it, not for this menu.
  forms::Application()->CancelTerminate();
  // The menu's own handler, which a module's start-up replaces for as long
  // as the module is loaded.
  forms::Application()->OnException = [](rtl::TObject*, rtl::Exception* e) {
    forms::Application()->ShowException(e);
  };
}

// The module goes first, while the frame that holds its window, the servers and the driver are
// still there: its unload function may raise dialogs or use a connection. The frame is deleted
// only after the application no longer names it as its main form.
TMenuHost::~TMenuHost() {
  Unload();
  if (serversStarted_) {
    suite::RemoveNetworkTransport();
    suite::UnregisterSuiteClasses();
  }
  if (forms::Application()->MainForm() == frame_) forms::Application()->SetMainForm(nullptr);
  delete frame_;
  forms::Application()->OnException = nullptr;
}

void TMenuHost::StartServers() {
  if (serversStarted_) return;
  // Set before the work starts, so a failure halfway is not tried again by a later Load, and the
  // destructor still removes what was registered.
  serversStarted_ = true;
  std::shared_ptr<suite::TSuiteServer> server;
  if (!settings_.serverDatabase.empty()) {
    suite::TServerConfig config;
    config.DriverId = settings_.serverDriver;
    config.Params.Set("DATABASE", rtl::MapPath(settings_.serverDatabase));
    server = suite::TSuiteServer::Create(config);
  }
  // The bridge is installed on every computer of the suite; without a
  // server here it reaches the one of this computer over the network.
  suite::RegisterSuiteClasses(server);
  // The network stands in for DCOM, which is always there: DCOM to a named
  // computer goes through it, and so does the bridge to another computer.
  // The installation's key is read when a connection is made, so a menu
  // that never leaves this process neither needs nor makes a key file.
  suite::InstallNetworkTransport(settings_.serverPort, suite::DefaultKeyFile());
  if (server)
    out_ << "== Application server of this computer serving " << settings_.serverDatabase << "\n";
}

// Hands a fresh random token to the parameter library's SetParams. Load calls this before it loads
// the module, so the token is in place when the module starts. A missing library is reported and
// does not stop the load.
void TMenuHost::LeaveToken() {
  void* params = os::LoadLibrary("ZOpParams.dll");
  if (!params) {
    out_ << "The parameter library ZOpParams.dll is not installed: no token left.\n";
    return;
  }
  if (auto set = reinterpret_cast<TSetParams>(os::GetProcAddress(params, "SetParams"))) {
    std::random_device rd;
    std::ostringstream token;
    token << std::hex << std::setfill('0');
    // Four random numbers of eight hex digits each make 32 characters. The width has to be set for
    // each number because the stream resets it after every output; the zero fill keeps 1a as
    // 0000001a.
    for (int i = 0; i < 4; ++i) token << std::setw(8) << rd();
    rtl::BSTR b = rtl::SysAllocStringUtf8(token.str());
    set(b);
    rtl::SysFreeString(b);
  }
  os::FreeLibrary(params);
}

// Returns false only when the library or its load function is missing. A module that loads but
// returns no window still gives true, because it is in memory and has to be unloaded later.
bool TMenuHost::Load() {
  // Set even if the load then fails, so neither Execute nor RunScript tries a second time.
  loadTried_ = true;
  if (library_) {
    out_ << "The module is already loaded.\n";
    return true;
  }
  StartServers();
  out_ << "== Loading " << settings_.module << "\n";
  if (settings_.leaveToken) LeaveToken();
  library_ = os::LoadLibrary(settings_.module);
  if (!library_) {
    out_ << "The module " << settings_.module << " could not be loaded.\n";
    loadFailed_ = true;
    return false;
  }
  auto loadW = reinterpret_cast<TZOpLoadDllW>(os::GetProcAddress(library_, "ZOpLoadDllW"));
  auto load = reinterpret_cast<TZOpLoadDll>(os::GetProcAddress(library_, "ZOpLoadDll"));
  // Only the function for the chosen calling form has to exist: with wide set, a module that
  // exports just ZOpLoadDll is refused.
  if (settings_.wide ? !loadW : !load) {
    out_ << "The module " << settings_.module << " has no load function.\n";
    os::FreeLibrary(library_);
    // With the handle cleared, Unload has nothing to do and does not call into a library that is
    // already released.
    library_ = nullptr;
    loadFailed_ = true;
    return false;
  }
  const auto& a = settings_.args;
  try {
    if (settings_.wide) {
      // The strings live until the end of this block, so the pointers handed over hold for the
      // whole call.
      std::array<std::u16string, 9> w;
      for (size_t i = 0; i < 9; ++i) w[i] = rtl::Utf8ToUtf16(a[i]);
      handle_ = loadW(w[0].c_str(), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str(),
                      w[5].c_str(), w[6].c_str(), w[7].c_str(), w[8].c_str());
    } else {
      std::array<rtl::BSTR, 9> b;
      for (size_t i = 0; i < 9; ++i) b[i] = rtl::SysAllocStringUtf8(a[i]);
      // Frees the nine strings when the block is left, whether the load function returns or
      // throws.
      struct Free {
        std::array<rtl::BSTR, 9>& b;
        ~Free() { for (rtl::BSTR s : b) rtl::SysFreeString(s); }
      } freeAfter{b};
      handle_ = load(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]);
    }
  } catch (...) {
    // What leaves the load call is the menu's to show.
    forms::Application()->HandleException(frame_);
    // The library stays loaded without a window, so Unload still calls the module's unload
    // function.
    handle_ = 0;
  }
  forms::TCustomForm* form = Form();
  if (!form) {
    out_ << "The module returned no window.\n";
    return true;
  }
  form->ParentWindow = frame_->Handle();
  out_ << "== Window \"" << form->Caption() << "\" shown in the menu's frame\n";
  // Prints the whole state once and stores it as the base against which later commands show their
  // changes.
  PrintState(false);
  if (forms::Application()->Terminated()) out_ << "== The application was asked to end\n";
  return true;
}

// Does nothing when no module is loaded, so the script, RunScript and the destructor may each call
// it. The module's own unload function runs before the library is released, because its code has
// to be in memory.
void TMenuHost::Unload() {
  if (!library_) return;
  if (auto unload = reinterpret_cast<TZOpUnLoadDll>(os::GetProcAddress(library_, "ZOpUnLoadDll"))) {
    try {
      unload();
    } catch (...) {
      // An exception from the module is handled here, before FreeLibrary, while the code that
      // threw it is still loaded.
      forms::Application()->HandleException(frame_);
    }
  }
  os::FreeLibrary(library_);
  library_ = nullptr;
  handle_ = 0;
  // Another module's window must not be compared with texts of this one, or equal texts would go
  // unprinted.
  shown_.clear();
  out_ << "== Module unloaded\n";
}

// Looks the handle up again on each call instead of keeping a pointer to the form, so callers have
// to expect null. It is also null when the handle belongs to a control that is not a form.
forms::TCustomForm* TMenuHost::Form() const {
  if (!handle_) return nullptr;
  return dynamic_cast<forms::TCustomForm*>(forms::FindControl(handle_));
}

// --- state ----------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> TMenuHost::State() const {
  std::vector<std::pair<std::string, std::string>> state;
  forms::TCustomForm* form = Form();
  if (!form) return state;
  if (!forms::Application()->Title.empty()) state.emplace_back("Title", forms::Application()->Title);
  // Where the keys go: what Tab moves.
  if (const forms::TWinControl* focus = form->ActiveControl(); focus && !focus->Name().empty())
    state.emplace_back("Focus", focus->Name());
  // What the menu's resizes leave: the window's size and the largest it may grow to.
  if (const forms::TSizeConstraints& c = form->Constraints(); c.MaxHeight || c.MaxWidth)
    state.emplace_back("Size", std::to_string(form->Height()) + " high, " + std::to_string(form->Width()) +
                                   " wide; at most " +
                                   (c.MaxHeight ? std::to_string(c.MaxHeight) + " high" : "any height") + ", " +
                                   (c.MaxWidth ? std::to_string(c.MaxWidth) + " wide" : "any width"));
  std::vector<const rtl::TComponent*> all;
  // Lists an owner's components depth first, each before the ones it owns. The lambda receives
  // itself as an argument because it cannot refer to itself by name while its type is being
  // deduced.
  auto collect = [&](auto&& self, const rtl::TComponent* owner) -> void {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      all.push_back(owner->Components(i));
      self(self, owner->Components(i));
    }
  };
  collect(collect, form);
  for (const rtl::TComponent* c : all) {
    // The name is the key for comparing states, so a component without one cannot be followed.
    if (c->Name().empty()) continue;
    if (auto* p = dynamic_cast<const forms::TCustomPanel*>(c)) {
      if (!p->Visible()) continue;
      // A panel that only lays out others shows nothing to read; a lamp (a
      // narrow panel) or a coloured one shows its colour.
      const bool lamp = p->Width() > 0 && p->Width() <= 16;
      const bool coloured = p->Color() != forms::clBtnFace;
      // A panel 16 wide without a caption is still listed, as an empty pair of quotes and its
      // colour; one 17 wide in clBtnFace without a caption is left out.
      if (p->Caption().empty() && !lamp && !coloured) continue;
      std::string text = "\"" + p->Caption() + "\"";
      if (lamp || coloured) text += " " + forms::ColorToString(p->Color());
      state.emplace_back(c->Name(), text);
    } else if (auto* l = dynamic_cast<const forms::TCustomLabel*>(c)) {
      if (l->Visible() && !l->Caption().empty()) state.emplace_back(c->Name(), l->Caption());
    } else if (auto* cb = dynamic_cast<const forms::TCustomComboBox*>(c)) {
      if (!cb->Visible()) continue;
      // The current item stands in brackets: with B chosen from A, B and C the text is "A | [B] |
      // C", so a new choice shows up as a changed text.
      std::string items;
      for (int i = 0; i < cb->Items().Count(); ++i)
        items += std::string(i ? " | " : "") + (i == cb->ItemIndex() ? "[" + cb->Items()[i] + "]"
                                                                       : cb->Items()[i]);
      state.emplace_back(c->Name(), items.empty() ? "(empty)" : items);
    } else if (auto* rg = dynamic_cast<const forms::TCustomRadioGroup*>(c)) {
      if (!rg->Visible()) continue;
      std::string items;
      for (int i = 0; i < rg->Items().Count(); ++i)
        items += std::string(i ? " " : "") + (i == rg->ItemIndex() ? "(o) " : "( ) ") +
                 rg->Items()[i];
      state.emplace_back(c->Name(), items);
    } else if (auto* grid = dynamic_cast<const forms::TCustomDBGrid*>(c)) {
      if (!grid->Visible()) continue;
      const data::TDataSet* ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
      // -1 stands for a grid with no dataset or an inactive one and is printed as "closed", which
      // keeps it apart from an open dataset with 0 rows.
      const int rows = ds && ds->Active() ? ds->RecordCount() : -1;
      state.emplace_back(c->Name(), rows < 0 ? "closed" : std::to_string(rows) + (rows == 1 ? " row" : " rows"));
    } else if (auto* mm = dynamic_cast<const forms::TMainMenu*>(c)) {
      std::string items;
      // Only the top level of the menu is listed; items below it are reached by name through
      // Click.
      for (int i = 0; i < mm->Items()->Count(); ++i) {
        const forms::TMenuItem* it = mm->Items()->Items(i);
        const std::string caption = rtl::Trim(Plain(it->Caption));
        if (it->Visible && !caption.empty())
          items += std::string(items.empty() ? "" : " | ") + caption;
      }
      state.emplace_back(c->Name(), items);
    }
  }
  return state;
}

// Prints each entry and remembers its text; with changedOnly set, entries equal to the remembered
// text are passed over. The heading waits for the first line to print, so a command that changes
// nothing leaves no output here. An entry that drops out of the state is not announced, and its
// last text stays remembered.
void TMenuHost::PrintState(bool changedOnly) {
  bool heading = false;
  for (const auto& [name, text] : State()) {
    auto it = shown_.find(name);
    if (changedOnly && it != shown_.end() && it->second == text) continue;
    if (!heading) {
      out_ << (changedOnly ? "-- changed:\n" : "-- window:\n");
      heading = true;
    }
    out_ << "  " << name << ": " << text << "\n";
    shown_[name] = text;
  }
  out_.flush();
}

// --- script ---------------------------------------------------------------

rtl::TComponent* TMenuHost::FindByName(const std::string& name) const {
  forms::TCustomForm* form = Form();
  rtl::TComponent* c = form ? FindIn(form, name) : nullptr;
  if (!c) throw rtl::EComponentError("The window has no control " + name);
  return c;
}

void TMenuHost::ChooseItem(const std::string& control, const std::string& which, bool combo) {
  rtl::TComponent* c = FindByName(control);
  const rtl::TStrings* items = nullptr;
  if (auto* cb = dynamic_cast<forms::TCustomComboBox*>(c)) items = &cb->Items();
  else if (auto* rg = dynamic_cast<forms::TCustomRadioGroup*>(c)) items = &rg->Items();
  // The kind of control has to be the one the command expects: a radio group is refused where a
  // combo box is asked for, and the other way round.
  if (!items || (combo != (dynamic_cast<forms::TCustomComboBox*>(c) != nullptr)))
    throw rtl::EComponentError(control + " is not a list to choose from");
  if (!CanUse(dynamic_cast<forms::TControl*>(c)))
    throw rtl::EComponentError(control + " cannot be used now (hidden or disabled)");
  int index = -1;
  // An equal caption goes before a position, and a position before a part of a caption. With the
  // items "Zona 3", "Zona 1" and "Zona 2", the text "3" equals none of them and so picks the
  // third, "Zona 2", while "a 3" picks "Zona 3".
  for (int i = 0; i < items->Count() && index < 0; ++i)
    if (SameCaption((*items)[i], which)) index = i;
  // A number picks the item at that place, counted from 1.
  if (int32_t n; index < 0 && rtl::TryStrToInt(which, n) && n >= 1 && n <= items->Count())
    index = n - 1;
  for (int i = 0; i < items->Count() && index < 0; ++i)
    if (rtl::AnsiUpperCase((*items)[i]).find(rtl::AnsiUpperCase(which)) != std::string::npos)
      index = i;
  if (index < 0) throw rtl::EComponentError(control + " has no item " + which);
  forms::Application()->Dispatch([&] {
    if (auto* cb = dynamic_cast<forms::TCustomComboBox*>(c)) cb->Select(index);
    else dynamic_cast<forms::TCustomRadioGroup*>(c)->SetItemIndex(index);
  }, c);
}

// Presses a menu item or a control by its component name. Menu items are handled apart because
// their own Enabled and Visible flags are what is checked, while a control also depends on its
// parents.
void TMenuHost::Click(const std::string& name) {
  rtl::TComponent* c = FindByName(name);
  if (auto* item = dynamic_cast<forms::TMenuItem*>(c)) {
    if (!item->Enabled || !item->Visible)
      throw rtl::EComponentError(name + " cannot be clicked now (hidden or disabled)");
    forms::Application()->Dispatch([item] { item->Click(); }, item);
    return;
  }
  auto* control = dynamic_cast<forms::TControl*>(c);
  if (!control) throw rtl::EComponentError(name + " is not something to click");
  if (!CanUse(control))
    throw rtl::EComponentError(name + " cannot be clicked now (hidden or disabled)");
  forms::Application()->Dispatch([control] { control->Click(); }, control);
}

// Plays one key on the window, either as a shortcut (function keys, and Ctrl or Alt with a
// character) or as a typed character. Modifiers are read first and removed from the text.
void TMenuHost::PressKey(const std::string& key) {
  forms::TCustomForm* form = Form();
  if (!form) throw rtl::EComponentError("There is no window to type in");
  std::string k = key;
  forms::TShiftState shift = 0;
  // Each prefix is tried once and in this order, so several have to be written as Shift, Ctrl,
  // Alt: "Shift+Ctrl+S" leaves "S", but "Ctrl+Shift+S" leaves "Shift+S", which is an unknown key.
  for (auto [prefix, state] : {std::pair{"Shift+", forms::ssShift}, {"Ctrl+", forms::ssCtrl},
                               {"Alt+", forms::ssAlt}}) {
    if (k.size() > std::string(prefix).size() &&
        rtl::SameText(k.substr(0, std::string(prefix).size()), prefix)) {
      shift |= state;
      k = k.substr(std::string(prefix).size());
    }
  }
  // Function keys and control-key combinations are shortcuts of the menus.
  uint16_t vk = 0;
  // F5 becomes 0x70 + 5 - 1 = 0x74, the Windows code of that key. The length test leaves a plain
  // "F" to be typed as a letter.
  if (int32_t n; k.size() >= 2 && (k[0] == 'F' || k[0] == 'f') &&
                 rtl::TryStrToInt(k.substr(1), n) && n >= 1 && n <= 12)
    vk = static_cast<uint16_t>(0x70 + n - 1);
  else if (k.size() == 1 && (shift & (forms::ssCtrl | forms::ssAlt)))
    vk = static_cast<uint16_t>(rtl::UpperCase(k)[0]);
  // Without a key code the text goes on as a typed character, which includes a letter with Shift
  // alone.
  if (vk) {
    const forms::TShortCut sc = forms::ShortCut(vk, shift);
    // Alt and a letter is a button's accelerator when no menu item has it.
    const char accel = shift == forms::ssAlt && k.size() == 1 ? k[0] : 0;
    forms::Application()->Dispatch([form, sc, accel, this, key] {
      if (!form->IsShortCut(sc) && !(accel && form->PressAccelerator(accel)))
        out_ << "  (" << key << " does nothing here)\n";
    }, form);
    return;
  }
  char ch;
  if (k.size() == 1) ch = k[0];
  else if (rtl::SameText(k, "Enter")) ch = '\r';
  else if (rtl::SameText(k, "Escape") || rtl::SameText(k, "Esc")) ch = 27;
  else if (rtl::SameText(k, "Tab")) ch = '\t';
  else if (rtl::SameText(k, "Backspace")) ch = 8;
  else if (rtl::SameText(k, "Space")) ch = ' ';
  else throw rtl::EConvertError("Unknown key " + key);
  // The shift state goes along with the character, so "Shift+Tab" arrives as a tab with ssShift
  // set.
  forms::Application()->Dispatch([form, ch, shift] { form->PressKey(ch, shift); }, form);
}

// The first word is the command itself, so two words mean a height alone and three a height and a
// width. With a height alone the frame keeps its width and the module is told through
// CambiarAltura. Execute has checked that there is a window, so the library is loaded here.
void TMenuHost::Resize(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3)
    throw rtl::EConvertError("resize takes a height and, optionally, a width");
  const int32_t alto = rtl::StrToInt(words[1]);
  if (words.size() == 2) {
    frame_->SetHeight(alto);
    if (auto f = reinterpret_cast<TCambiarAltura>(os::GetProcAddress(library_, "CambiarAltura")))
      forms::Application()->Dispatch([f, alto] { f(alto); }, frame_);
    return;
  }
  Resize(alto, rtl::StrToInt(words[2]));
}

// Resizes the frame and then tells the module, if it exports CambiarTamano. The two orders differ:
// for 400 high and 600 wide, SetBounds gets 600 before 400 and the module gets 400 before 600.
void TMenuHost::Resize(int32_t alto, int32_t ancho) {
  frame_->SetBounds(frame_->Left(), frame_->Top(), ancho, alto);
  if (!library_) return;
  if (auto f = reinterpret_cast<TCambiarTamano>(os::GetProcAddress(library_, "CambiarTamano")))
    forms::Application()->Dispatch([f, alto, ancho] { f(alto, ancho); }, frame_);
}

void TMenuHost::Command(const std::string& verb, const std::vector<std::string>& words,
                        const std::string& rest) {
  // The list of words includes the command, so n arguments need n + 1 words.
  auto need = [&](size_t n) {
    if (words.size() < n + 1) throw rtl::EConvertError(verb + " needs " + std::to_string(n) + " argument(s)");
  };
  if (verb == "company") {
    need(1);
    // Takes the rest of the line and not the first word, so a name with spaces needs no quotes.
    ChooseItem("cmbEmpresa", rest, true);
  } else if (verb == "presentation") {
    need(1);
    ChooseItem("RadioGroup1", rest, false);
  } else if (verb == "select") {
    // The selection button named first, or the one of the presentation in
    // use; the rest of the line is typed into its dialog, conditions and
    // orderings separated by '|', and the dialog is confirmed.
    forms::TCustomForm* form = Form();
    std::string button, fill = rest;
    if (words.size() >= 2 && dynamic_cast<forms::TControl*>(FindIn(form, words[1]))) {
      button = words[1];
      // In "select DBQbe2 A=1" the control's name is cut off and "A=1" is left to type. When the
      // first word names no control, the whole rest is typed.
      fill = rtl::Trim(rest.substr(rest.find(words[1]) + words[1].size()));
    } else {
      // The two buttons share a place: the person presses the one in front.
      forms::TControl* front = nullptr;
      for (const char* name : {"DBQbe1", "DBQbe2"}) {
        auto* c = dynamic_cast<forms::TControl*>(FindIn(form, name));
        // A hidden or disabled button is left out, and of two usable ones the later among its
        // siblings is taken.
        if (c && CanUse(c) && (!front || ZIndex(c) > ZIndex(front))) front = c;
      }
      if (!front) throw rtl::EComponentError("There is no selection button to press");
      button = front->Name();
    }
    // Queued before the click, because the dialog opens while the click is running. The text "A=1
    // | B" becomes "A=1 | B | OK"; without text the dialog is just confirmed. It goes behind
    // answers that are already waiting.
    driver_.Queue(fill.empty() ? "OK" : fill + " | OK");
    Click(button);
  } else if (verb == "click") {
    need(1);
    Click(words[1]);
  } else if (verb == "key") {
    need(1);
    PressKey(words[1]);
  } else if (verb == "resize") {
    Resize(words);
  } else {
    throw rtl::EConvertError("Unknown command " + verb);
  }
}

// Runs one line and returns whether the script goes on. Blank lines and lines starting with '#'
// are passed over. A command that fails is counted and the script continues; a failed load, an
// unload or a terminated application ends it.
bool TMenuHost::Execute(const std::string& rawLine) {
  const std::string line = rtl::Trim(rawLine);
  if (line.empty() || line[0] == '#') return true;
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return true;
  const std::string verb = rtl::LowerCase(words[0]);
  const size_t after = line.find_first_of(" \t");
  const std::string rest = after == std::string::npos ? "" : rtl::Trim(line.substr(after));

  // Handled before the load below, so a script can prepare answers for dialogs the module raises
  // while it is loading.
  if (verb == "answer") {
    driver_.Queue(rest);
    return true;
  }
  if (!loadTried_ && !Load()) return false;
  if (forms::Application()->Terminated()) return false;
  out_ << "> " << line << "\n";
  if (verb == "unload") {
    Unload();
    return false;
  }
  if (!Form()) {
    out_ << "  (there is no window)\n";
    // The module is loaded but has no window, so each further command counts as a failure, except
    // unload, which was handled above.
    ++failures_;
    return true;
  }
  try {
    Command(verb, words, rest);
  } catch (const rtl::Exception& e) {
    // Something the person could not do: the script is wrong, not the module.
    out_ << "  (cannot do that: " << e.Message << ")\n";
    ++failures_;
  }
  // Lets pending messages run first, so the state printed next includes what they change.
  forms::Application()->ProcessMessages();
  PrintState(true);
  if (forms::Application()->Terminated()) {
    out_ << "== The application was asked to end\n";
    return false;
  }
  return true;
}

// Feeds the script to Execute line by line and returns 0 when everything was done, 1 when the
// module could not be loaded and 2 when a command failed or an answer did not fit or was left
// over.
int TMenuHost::RunScript(std::istream& in) {
  std::string line;
  bool going = true;
  while (going && std::getline(in, line)) going = Execute(line);
  // A script with only answers or comments has not loaded the module yet; it is loaded and
  // unloaded once all the same.
  if (!loadTried_) Load();
  // Comes before the answers are counted, since the module's unload function may still raise a
  // dialog that takes one.
  Unload();
  if (loadFailed_) return 1;
  // Answers no dialog asked for mean the window did not do what the script expected.
  if (const size_t unused = driver_.Pending())
    out_ << "== " << unused << (unused == 1 ? " answer was" : " answers were") << " never asked for\n";
  if (failures_ || driver_.Mismatches() || driver_.Pending()) {
    out_ << "== Not everything in the script could be done\n";
    return 2;
  }
  return 0;
}

}  // namespace menuhost
