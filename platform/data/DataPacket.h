#pragma once
// Data packets: typed columns and rows of values, as providers send them and
// client datasets keep and save them. The XML form is the original's
// DATAPACKET version 2.0.
#include <string>
#include <vector>

#include "platform/data/Fields.h"

namespace data {

struct TPacketColumn {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;  ///< characters of a string column
  bool Required = false;
  bool ReadOnly = false;
  TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
};

/// Rows hold one value per column (Null for no value), of the column's
/// variant type: text varUString, small integer varSmallint, integers
/// varInteger, large integer varInt64, floats varDouble, dates varDate,
/// Boolean varBoolean, memo varUString, blobs varString (bytes).
struct TDataPacket {
  std::vector<TPacketColumn> Columns;
  std::vector<std::vector<Variant>> Rows;

  /// Without regard to letter case; -1 when absent.
  int IndexOf(const std::string& columnName) const;
  TPacketColumn& AddColumn(const std::string& name, TFieldType type, int size = 0,
                           bool required = false);
};

/// The XML text of a packet.
std::string WriteXMLPacket(const TDataPacket& packet);
/// Reads an XML packet; anything malformed raises EDBClient and gives nothing.
TDataPacket ReadXMLPacket(const std::string& xml);

}  // namespace data
