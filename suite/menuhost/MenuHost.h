#pragma once
// The suite's menu, as far as a report module sees it: it leaves the hand-off
// token, loads the module by name, calls its load export with the nine
// arguments, holds the window it returns in its own frame, passes on resizes
// and unloads the module. Its script mode plays a person in front of the
// window: each line is one thing the person does, and everything the UI
// driver shows, with the state of the window's panels, is written out as the
// person would read it.
#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/forms/UIDriver.h"
#include "suite/server/NetTransport.h"

namespace menuhost {

/// What the menu starts and how.
struct TLoadSettings {
  /// The module's library name.
  std::string module = "CNmTobrel";
  /// The nine load arguments, in the order of the call.
  std::array<std::string, 9> args;
  /// Leave a hand-off token through the parameter library before the load.
  bool leaveToken = true;
  /// Call the NUL-terminated wide form of the load export instead of the COM one.
  bool wide = false;
  /// The suite database that the installation's application server serves
  /// to the local bridge inside this process (a Windows or local path);
  /// empty: no server runs here, and the bridge goes over the network.
  std::string serverDatabase;
  /// Its driver ("SQLite" or "PG").
  std::string serverDriver = "SQLite";
  /// The port of the application servers reached over the network: DCOM
  /// to a named computer, and the bridge when no server runs here.
  uint16_t serverPort = suite::kDefaultAppServerPort;

  /// Reads an ini file: section [Modulo] with Nombre, Token (0/1) and Llamada
  /// ("W" for the wide form), section [Argumentos] with keys 1 to 9, section
  /// [Servidor] with Base, Motor and Puerto. Missing entries keep their
  /// defaults.
  static TLoadSettings FromFile(const std::string& fileName);
  /// A port number from its text; rtl::EConvertError unless 1 to 65535.
  static uint16_t PortFromText(const std::string& text);
};

/// The driver of the menu's screen: writes out each dialog as it is shown
/// and answers it from the queued answers, or as a person who presses the
/// default button when none is queued.
class THostDriver : public forms::TUIDriver {
 public:
  explicit THostDriver(std::ostream& out);
  ~THostDriver() override;
  THostDriver(const THostDriver&) = delete;
  THostDriver& operator=(const THostDriver&) = delete;

  int Present(forms::TDialog& dialog) override;

  /// Queues the answer to a dialog still to come: what the person types,
  /// then the button, separated by '|' ("COD_EMPL = 5 | ORDER NOM_EMPL | OK").
  /// Each typed piece goes to the dialog's Enter, or, in a modal form, fills
  /// the field of a name=value piece. The button is its caption, its answer
  /// (OK, Cancel, Yes, No), a modal result number or "default".
  void Queue(const std::string& answer);
  size_t Pending() const { return answers_.size(); }
  /// Answers that did not fit the dialog they met.
  int Mismatches() const { return mismatches_; }

 private:
  int Answer(forms::TDialog& dialog, const std::string& answer);
  std::ostream& out_;
  std::deque<std::string> answers_;
  forms::TUIDriver* previous_ = nullptr;
  int mismatches_ = 0;
};

/// The menu with one module.
class TMenuHost {
 public:
  TMenuHost(TLoadSettings settings, std::ostream& out);
  /// Unloads a module still loaded and puts the previous UI driver back.
  ~TMenuHost();
  TMenuHost(const TMenuHost&) = delete;
  TMenuHost& operator=(const TMenuHost&) = delete;

  /// Leaves the token, loads the library and calls its load export; true
  /// when the module returned a window.
  bool Load();
  /// Calls the unload export and frees the library (nothing when not loaded).
  void Unload();
  bool Loaded() const { return library_ != nullptr; }

  /// The module's window, found again by its handle each time (null once it
  /// is gone).
  forms::TCustomForm* Form() const;
  uint32_t WindowHandle() const { return handle_; }
  forms::TCustomForm* Frame() const { return frame_; }

  /// Runs one line of a script. Lines that only queue answers do not load
  /// the module; the first other line loads it when it is not loaded yet.
  /// False when the script ends here (unload, the application was asked to
  /// end, or the module would not load).
  bool Execute(const std::string& line);
  /// Runs every line of `in`, then unloads. Returns the exit status: 0, 1
  /// when the module did not load, 2 when a line could not be carried out.
  int RunScript(std::istream& in);

  /// The menu's frame took a new size: it takes it and tells the module
  /// (CambiarTamano), as the script's "resize HEIGHT WIDTH" does.
  void Resize(int32_t alto, int32_t ancho);

  /// Writes the window's panels, company and presentation lists and the
  /// status text; with `changedOnly`, only what changed since the last time.
  void PrintState(bool changedOnly);

  THostDriver& Driver() { return driver_; }

 private:
  void Command(const std::string& verb, const std::vector<std::string>& words,
               const std::string& rest);
  rtl::TComponent* FindByName(const std::string& name) const;
  void ChooseItem(const std::string& control, const std::string& which, bool combo);
  void Click(const std::string& name);
  void PressKey(const std::string& key);
  void Resize(const std::vector<std::string>& words);
  std::vector<std::pair<std::string, std::string>> State() const;
  void LeaveToken();

  void StartServers();

  TLoadSettings settings_;
  std::ostream& out_;
  bool serversStarted_ = false;
  THostDriver driver_;
  forms::TForm* frame_ = nullptr;
  void* library_ = nullptr;
  uint32_t handle_ = 0;
  bool loadTried_ = false;
  bool loadFailed_ = false;
  int failures_ = 0;
  std::map<std::string, std::string> shown_;
};

}  // namespace menuhost
