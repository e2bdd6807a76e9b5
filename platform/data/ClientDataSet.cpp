/*
 * Opens a dataset from one of three sources, each turned into a packet that LoadPacket makes into
 * field definitions and rows. SetData parks its packet in pending_ and opens; CreateDataSet raises
 * creating_ and opens; a plain Open asks the remote server through Fetch. InternalOpen tests the
 * sources in that order, so the two flags must be dropped once used, or a later Open would take
 * the wrong source. Data runs the other way, from rows to packet, and the XML and file methods are
 * built on Data and SetData.
 */
#include "platform/data/ClientDataSet.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"

namespace data {

TCustomClientDataSet::TCustomClientDataSet(rtl::TComponent* owner) : TDataSet(owner) {}

TCustomClientDataSet::~TCustomClientDataSet() {
  if (remoteServer_) RemoveFreeNotification(remoteServer_);
}

void TCustomClientDataSet::SetRemoteServer(TCustomRemoteServer* server) {
  if (server == remoteServer_) return;
  if (remoteServer_) RemoveFreeNotification(remoteServer_);
  remoteServer_ = server;
  if (server) FreeNotification(server);
}

// The dataset does not own the server. Dropping the pointer when the server goes away makes a
// later Fetch raise its error instead of following a dangling pointer.
void TCustomClientDataSet::Notification(rtl::TComponent* c, rtl::TOperation op) {
  TDataSet::Notification(c, op);
  if (op == rtl::TOperation::opRemove && c == remoteServer_) remoteServer_ = nullptr;
}

// Sends the parameters in their own order, with name, types and current value. The packet that
// comes back may also be held by a read-only run, so the caller must look at use_count() before
// changing it.
std::shared_ptr<TDataPacket> TCustomClientDataSet::Fetch() {
  if (!remoteServer_) DatabaseError("Missing data provider or data packet", this);
  TProviderRequest req;
  req.ProviderName = ProviderName;
  req.CommandText = CommandText();
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_[i];
    req.Params.push_back({p.Name, p.DataType, p.ParamType, p.Value()});
  }
  return remoteServer_->Records(req);
}

void TCustomClientDataSet::InternalOpen() {
  TDataPacket packet;
  // A parked packet is used once: it is moved out and the flag dropped before loading, so the next
  // Open goes back to the provider.
  if (hasPending_) {
    packet = std::move(pending_);
    pending_ = TDataPacket{};
    hasPending_ = false;
  } else if (creating_) {
    // Definitions already present win. Persistent fields supply them only when there are none, and
    // fields of another kind than fkData get no column.
    if (FieldDefs().Count() == 0)
      for (TField* f : Fields())
        if (f->FieldKind == fkData) {
          TFieldDef& d = FieldDefs().Add(f->FieldName, f->DataType(), f->Size, f->Required);
          d.ReadOnly = f->ReadOnly;
        }
    for (const TFieldDef& d : FieldDefs().List()) {
      TPacketColumn& c = packet.AddColumn(d.Name, d.DataType, d.Size, d.Required);
      c.ReadOnly = d.ReadOnly;
    }
  } else if (!ProviderName.empty()) {
    // A long list held only here goes row by row from the packet to the
    // dataset, so that the two are never both whole.
    std::shared_ptr<TDataPacket> fetched = Fetch();
    // A count of 1 means no run keeps this packet, so its values may be moved out. Otherwise they
    // are copied, and the run can give the same rows again.
    LoadPacket(*fetched, fetched.use_count() == 1);
    return;
  } else {
    DatabaseError("Missing data provider or data packet", this);
  }
  LoadPacket(packet, true);
}

void TCustomClientDataSet::LoadPacket(TDataPacket& packet, bool consume) {
  // A query opened again gets the columns it had: its definitions stay.
  bool same = FieldDefs().Count() == static_cast<int>(packet.Columns.size());
  for (size_t i = 0; same && i < packet.Columns.size(); ++i) {
    const TPacketColumn& c = packet.Columns[i];
    const TFieldDef& d = FieldDefs()[static_cast<int>(i)];
    // Name, type, size and both flags must agree at the same position. A definition with a nonzero
    // Precision counts as different, and one difference rebuilds the whole list.
    same = d.Name == c.Name && d.DataType == c.DataType && d.Size == c.Size && d.Required == c.Required &&
           d.ReadOnly == c.ReadOnly && d.Precision == 0;
  }
  if (!same) {
    FieldDefs().Clear();
    for (const auto& c : packet.Columns) {
      TFieldDef& d = FieldDefs().Add(c.Name, c.DataType, c.Size, c.Required);
      d.ReadOnly = c.ReadOnly;
    }
  }
  const std::vector<TField*>& byDef = BindFields();
  // Each stored field's column: a row is made in one pass, in the fields'
  // order, each value moved in from a packet that is consumed.
  const size_t width = NewRow().Values.size();
  // Both tables are indexed by FieldNo(), the value's place in a stored row. SIZE_MAX marks a
  // place that no packet column fills.
  std::vector<size_t> columnOf(width, SIZE_MAX);
  std::vector<TField*> fieldOf(width, nullptr);
  for (size_t i = 0; i < byDef.size(); ++i)
    if (TField* f = byDef[i]) {
      columnOf[static_cast<size_t>(f->FieldNo())] = i;
      fieldOf[static_cast<size_t>(f->FieldNo())] = f;
    }
  std::vector<TRecordData> rows;
  rows.reserve(packet.Rows.size());
  for (auto& src : packet.Rows) {
    TRecordData r;
    r.Values.reserve(width);
    for (size_t n = 0; n < width; ++n) {
      const size_t c = columnOf[n];
      // One test covers two cases: SIZE_MAX is beyond any row, and a packet row may be shorter
      // than the column list. With column 3 and a row of two values, the field becomes null.
      if (c >= src.size()) r.Values.push_back(Variant::Null());
      else if (consume) r.Values.push_back(fieldOf[n]->CoerceTaking(std::move(src[c])));
      else r.Values.push_back(fieldOf[n]->Coerce(src[c]));
    }
    rows.push_back(std::move(r));
    // Swapping with an empty vector frees this row's storage at once, which clear() on it would
    // not do.
    if (consume) std::vector<Variant>().swap(src);
  }
  if (consume) packet.Rows.clear();
  // The new rows go in after all of them are converted, so a conversion that raises does so before
  // the old rows are replaced.
  ReplaceRows(std::move(rows));
}

void TCustomClientDataSet::InternalClose() {}

void TCustomClientDataSet::CreateDataSet() {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  creating_ = true;
  // The guard drops creating_ even when Open raises. Left set, it would make the next Open build
  // an empty dataset instead of asking the provider.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{creating_};
  Open();
}

void TCustomClientDataSet::EmptyDataSet() {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
  // Ends a pending edit first, while the row it belongs to still exists.
  Cancel();
  ReplaceRows({});
  DataEvent(deDataSetChange);
}

// Columns follow the order of the fields, while values are picked by FieldNo(). A field listed
// first with FieldNo() 4 gives column 0 the value from place 4. Fields that are not fkData, or
// have a negative number, are left out.
TDataPacket TCustomClientDataSet::Data() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
  TDataPacket p;
  std::vector<const TField*> cols;
  for (const TField* f : Fields())
    if (f->FieldKind == fkData && f->FieldNo() >= 0) {
      TPacketColumn& c = p.AddColumn(f->FieldName, f->DataType(), f->Size, f->Required);
      c.ReadOnly = f->ReadOnly;
      c.ProviderFlags = f->ProviderFlags;
      cols.push_back(f);
    }
  p.Rows.reserve(Rows().size());
  for (const auto& r : Rows()) {
    std::vector<Variant> values;
    values.reserve(cols.size());
    for (const TField* f : cols) values.push_back(r.Values[static_cast<size_t>(f->FieldNo())]);
    p.Rows.push_back(std::move(values));
  }
  return p;
}

void TCustomClientDataSet::CheckPacketFits(const TDataPacket& packet) const {
  // Every persistent data field needs its column, and the column's values
  // must suit the field: checked before anything of the dataset changes.
  for (const TField* f : Fields()) {
    if (f->FieldKind != fkData) continue;
    int i = packet.IndexOf(f->FieldName);
    if (i < 0) DatabaseError("Field '" + f->DisplayName() + "' not found", this);
    TFieldType t = packet.Columns[static_cast<size_t>(i)].DataType;
    // The types need not be equal, just of the same kind of value; the trial Coerce below then
    // tests each value by itself.
    if (!SameValueKind(t, f->DataType()))
      DatabaseError("Type mismatch for field '" + f->DisplayName() + "', expecting: " +
                        FieldTypeName(f->DataType()) + " actual: " + FieldTypeName(t),
                    this);
    // The converted value is thrown away, since only a raised error matters here. Short rows are
    // skipped because LoadPacket fills them with null.
    for (const auto& row : packet.Rows)
      if (static_cast<size_t>(i) < row.size()) (void)f->Coerce(row[static_cast<size_t>(i)]);
  }
}

void TCustomClientDataSet::SetData(const TDataPacket& packet) {
  bool persistent = false;
  for (const TField* f : Fields()) persistent = persistent || f->FieldKind == fkData;
  // Has to come before Close: a packet that does not fit then raises while the old rows are still
  // open.
  if (persistent && !DefaultFields()) CheckPacketFits(packet);
  Close();
  pending_ = packet;
  hasPending_ = true;
  try {
    Open();
  } catch (...) {
    // Open can fail before InternalOpen has taken the packet. Left parked, it would turn up in
    // some later, unrelated Open.
    pending_ = TDataPacket{};
    hasPending_ = false;
    throw;
  }
}

std::string TCustomClientDataSet::XMLData() const { return WriteXMLPacket(Data()); }

// Parsing finishes before SetData starts, so malformed XML raises with the dataset untouched.
void TCustomClientDataSet::SetXMLData(const std::string& xml) { SetData(ReadXMLPacket(xml)); }

void TCustomClientDataSet::LoadFromFile(const std::string& fileName) {
  std::ifstream in(rtl::MapPath(fileName), std::ios::binary);
  if (!in) throw rtl::EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
  std::ostringstream s;
  s << in.rdbuf();
  SetXMLData(s.str());
}

// On a closed dataset XMLData raises before the file is written to.
void TCustomClientDataSet::SaveToFile(const std::string& fileName, TDataPacketFormat) const {
  // Written whole or not at all: a failed write leaves the old file as it was.
  if (!rtl::WriteWholeFile(rtl::MapPath(fileName), XMLData()))
    throw rtl::EFCreateError("Cannot create file \"" + fileName + "\"");
}

}  // namespace data
