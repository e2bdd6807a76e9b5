#pragma once
// The suite's application server: sessions that log in against the suite's
// users, answer the named methods, and run the providers' statements
// read-only over the rows of the session's company.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "platform/data/AppServer.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Variant.h"

namespace suite {

/// Identities of the server class and of its local bridge.
inline constexpr const char* kAppServerGuid = "{162EF74F-2683-446A-8C3E-713D2A26A6AB}";
inline constexpr const char* kAppServerName = "ZNmTobrel.ZNmTobrelDmr";
inline constexpr const char* kBridgeGuid = "{9D255D98-158D-453D-A333-4805BF2DE04F}";
inline constexpr const char* kBridgeName = "ZNmTobrelBD.ZNmTobrel";

struct TServerConfig {
  std::string DriverId = "SQLite";
  db::TDbParams Params;        ///< the suite database's connection parameters: the server's own login
  /// PostgreSQL: the role the providers' statements run as (USER_NAME,
  /// PASSWORD) and its schema (SCHEMA, default kReadSchema), made with
  /// GrantReadAccess; the other parameters default to Params. Required
  /// there: the server does not start without it, and refuses a role that
  /// could read more than the views. SQLite reads with Params and keeps a
  /// session to its rows by the connection's read guard.
  db::TDbParams ReadParams;
  std::string EngineName;      ///< login result 0; empty: from the driver ("SQLite", "PG")
  std::string DatabaseName;    ///< login result 1; empty: the DATABASE parameter
  std::string ServerName;      ///< login result 2; empty: the SERVER parameter or this computer
  std::string Version = "1.0.0";
  std::string DateFormat = "dd/mm/yyyy";
  int16_t ThreadCount = 4;
  bool Trace = false;
  /// A login answers 2 (valid only with the menu's hand-off token) instead
  /// of 0: the suite's programs are started from its menu.
  bool MenuTokenRequired = true;
  int PoolSize = 4;            ///< read connections kept open
  /// The server's log: what it tells no client, such as why it could not
  /// reach the database (one line each; never a secret). Empty: standard
  /// error, after "application server: ".
  std::function<void(const std::string&)> Log;
};

class TServerSession;
struct TServerPools;

class TSuiteServer : public std::enable_shared_from_this<TSuiteServer> {
 public:
  /// Opens no connection yet; the first request does.
  static std::shared_ptr<TSuiteServer> Create(TServerConfig config);
  ~TSuiteServer();
  const TServerConfig& Config() const { return config_; }
  /// A new session (one per client connection), not logged in.
  std::shared_ptr<TServerSession> NewSession();

  /// The providers this server answers, by name.
  static const std::vector<std::string>& ProviderNames();

 private:
  explicit TSuiteServer(TServerConfig config);
  friend class TServerSession;
  TServerConfig config_;
  std::unique_ptr<TServerPools> pools_;
};

/// One client's server object. Method failures raise data::EOleException
/// (the connection's error); provider failures raise data::EDBClient. A
/// request that fails leaves the session as it was.
class TServerSession : public data::IAppServer {
 public:
  explicit TServerSession(std::shared_ptr<TSuiteServer> server);
  ~TServerSession() override;

  rtl::Variant Invoke(const std::string& method, std::span<rtl::Variant* const> args) override;
  data::TDataPacket GetRecords(const data::TProviderRequest& request) override;

  bool LoggedIn() const;
  int32_t SessionId() const;
  int16_t Company() const;  ///< -1 before a company is assigned

 private:
  struct State {
    bool LoggedIn = false;
    std::string User;
    std::string Program;
    int32_t SessionId = 0;
    int16_t Company = -1;
    std::vector<int16_t> Companies;  ///< those the user has rights on
  };

  rtl::Variant ProgramLogin(std::span<rtl::Variant* const> args);
  rtl::Variant AsignaEmpresa(std::span<rtl::Variant* const> args);
  rtl::Variant ActualizarSalidas(std::span<rtl::Variant* const> args);
  rtl::Variant EjecutarSQL(std::span<rtl::Variant* const> args);
  rtl::Variant DiviPol(std::span<rtl::Variant* const> args);
  rtl::Variant LeerNotas(std::span<rtl::Variant* const> args);
  rtl::Variant GrabarNotas(std::span<rtl::Variant* const> args);
  /// The form and user of a notes call; the user must be the session's.
  std::pair<std::string, std::string> NotesKey(std::span<rtl::Variant* const> args, const State& s,
                                               const char* method) const;
  State RequireLogin(const std::string& what) const;

  std::shared_ptr<TSuiteServer> server_;
  mutable std::mutex lock_;
  State state_;
};

}  // namespace suite
