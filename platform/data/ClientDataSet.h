#pragma once
// Client datasets: rows in memory, made by code (FieldDefs, CreateDataSet),
// loaded from an XML data packet, or asked of an application server's
// provider with a command text and parameters.
#include <functional>
#include <string>

#include "platform/data/AppServer.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

namespace data {

enum TUpdateKind : uint8_t { ukModify, ukInsert, ukDelete };
enum TReconcileAction : uint8_t { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
enum TDataPacketFormat : uint8_t { dfBinary, dfXML, dfXMLUTF8 };

RTL_DECLARE_EXCEPTION(EReconcileError, EDBClient);

class TCustomClientDataSet;
using TReconcileErrorEvent = std::function<void(TCustomClientDataSet* dataSet, EReconcileError& e,
                                                TUpdateKind updateKind, TReconcileAction& action)>;

class TCustomClientDataSet : public TDataSet {
 public:
  explicit TCustomClientDataSet(rtl::TComponent* owner = nullptr);
  ~TCustomClientDataSet() override;
  std::string ClassName() const override { return "TCustomClientDataSet"; }

  // --- server-backed ------------------------------------------------------
  TCustomRemoteServer* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(TCustomRemoteServer* server);
  std::string ProviderName;
  virtual std::string CommandText() const { return commandText_; }
  virtual void SetCommandText(const std::string& text) { commandText_ = text; }
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  TReconcileErrorEvent OnReconcileError;

  // --- in memory ------------------------------------------------------------
  /// Opens an empty dataset with the fields of FieldDefs (or of the
  /// persistent fields when FieldDefs is empty).
  void CreateDataSet();
  /// Removes every row; the dataset stays open.
  void EmptyDataSet();
  /// The rows and fields as an XML data packet.
  std::string XMLData() const;
  /// Replaces the data with the packet's and opens the dataset on its first
  /// row. A malformed packet, or one that lacks a persistent field's column,
  /// raises and leaves the dataset as it was.
  void SetXMLData(const std::string& xml);
  void LoadFromFile(const std::string& fileName);
  /// Writes the XML packet (the only form this library writes, whatever `format` says).
  void SaveToFile(const std::string& fileName, TDataPacketFormat format = dfXML) const;
  /// The rows and fields as a packet.
  TDataPacket Data() const;
  void SetData(const TDataPacket& packet);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void Notification(rtl::TComponent* c, rtl::TOperation op) override;

 private:
  /// The packet's columns and rows become the dataset's; with `consume`,
  /// each row of the packet is let go once copied.
  void LoadPacket(TDataPacket& packet, bool consume);
  void CheckPacketFits(const TDataPacket& packet) const;
  std::shared_ptr<TDataPacket> Fetch();

  TCustomRemoteServer* remoteServer_ = nullptr;
  std::string commandText_;
  TParams params_{this};
  TDataPacket pending_;  // data that the next InternalOpen takes
  bool hasPending_ = false;
  bool creating_ = false;
};

class TClientDataSet : public TCustomClientDataSet {
 public:
  explicit TClientDataSet(rtl::TComponent* owner = nullptr) : TCustomClientDataSet(owner) {}
  std::string ClassName() const override { return "TClientDataSet"; }
};

}  // namespace data
