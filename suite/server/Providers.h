#pragma once
// The providers of the application server: their names, the statements the
// ones without a command text run, and the conversions between the data
// layer's requests and packets and the database's values and rows.
#include <string>
#include <vector>

#include "platform/data/AppServer.h"
#include "platform/db/Connection.h"

namespace suite {

struct TProviderDef {
  std::string Name;
  /// Run when the request carries no command text; empty: the request must
  /// carry one.
  std::string OwnStatement;
  /// The order of the rows of a statement that asks for none (an ORDER BY
  /// list); empty: the database's, whatever it is.
  std::string RowOrder{};
};

const std::vector<TProviderDef>& ProviderDefs();
/// Without regard to letter case; null when the server has no such provider.
const TProviderDef* FindProvider(const std::string& name);

/// The statement a request runs: its command text, else the provider's own,
/// ordered by the provider's row order when it has no ORDER BY of its own.
/// Raises data::EDBClient when there is neither.
std::string ProviderStatement(const TProviderDef& def, const data::TProviderRequest& request);

/// A request parameter as a database value, converted to its declared type.
db::TDbValue ToDbValue(const data::TRequestParam& p);
/// Rows with typed columns, in the variant kinds the data packet carries;
/// the values move from `rows` into the packet.
data::TDataPacket ToPacket(db::TDbVariantRows&& rows);
data::TDataPacket ToPacket(db::TDbResult&& result);

}  // namespace suite
