/*
 * Turns the conditions and orderings a user picks into SQL text and reopens the dataset with it.
 * SetDataset keeps the statement as the base, Click runs the dialog, ArmarTexto checks the choices
 * and builds the text, and Aplicar puts it into the dataset. Each build starts again from the base
 * text, so a new selection replaces the former one instead of adding to it. The helpers at the top
 * find words and columns in the statement by scanning characters, not by parsing SQL.
 */
#include "package/TZYDBQbe.h"

#include <cmath>
#include <map>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/SysUtils.h"

namespace pkg {

namespace {

// Bytes from 0x80 up count as part of a word, so a UTF-8 letter such as ñ does not split a name.
// The cast matters where char is signed.
bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// A name the button may write as it is: identifiers joined by points.
bool IsPlainName(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (char c : s)
    if (!IsIdentChar(c) && c != '.') return false;
  return true;
}

// Position of the word `word`, in any letter case, in `text` outside quoted literals
// and parentheses (a sub-query's WHERE is not the statement's), first or last
// occurrence; npos when absent.
size_t FindWord(const std::string& text, const std::string& word, bool last) {
  size_t found = std::string::npos;
  char quote = 0;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // A doubled quote closes the literal and opens it again on the next character, so 'it''s' is
      // skipped as a whole.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c == '(') ++depth;
    // The depth stays at zero on an unmatched closing parenthesis, so the text after it is still
    // searched.
    if (c == ')' && depth > 0) --depth;
    if (depth > 0) continue;
    if (i + word.size() > text.size()) break;
    // This test and the one after the comparison demand word limits on both sides: "order" is not
    // found in "reorder" or in "order_id".
    if (i > 0 && IsIdentChar(text[i - 1])) continue;
    if (!rtl::SameText(std::string_view(text).substr(i, word.size()), word)) continue;
    if (i + word.size() < text.size() && IsIdentChar(text[i + word.size()])) continue;
    found = i;
    if (!last) return found;
  }
  return found;
}

// Where an "order by" of the text starts; npos when it has none.
size_t FindOrderBy(const std::string& text) {
  size_t at = FindWord(text, "order", true);
  if (at == std::string::npos) return at;
  size_t by = text.find_first_not_of(" \t\r\n", at + 5);
  // A result of 0 means that "by" is the very next word, whatever blanks or line breaks stand
  // between the two.
  if (by == std::string::npos || FindWord(text.substr(by), "by", false) != 0) return std::string::npos;
  return at;
}

// Splits `text` at the commas outside quotes and parentheses.
std::vector<std::string> SplitTopLevel(const std::string& text) {
  // Starts with one empty part, so the list is never empty. Quotes and parentheses stay in the
  // parts: "a, f(b,c)" gives "a" and " f(b,c)".
  std::vector<std::string> parts(1);
  char quote = 0;
  int depth = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

// The columns a statement's select list names plainly, by the name the
// result gives them (upper case): "A.COD_EMPL" under COD_EMPL, "B.NOM_EMPL N"
// or "B.NOM_EMPL AS N" under N. A field whose name is not unique across the
// joined tables must be written with its qualifier in a condition.
std::map<std::string, std::string> SelectedColumns(const std::string& text) {
  std::map<std::string, std::string> out;
  const size_t select = FindWord(text, "select", false);
  if (select == std::string::npos) return out;
  const size_t start = select + 6;
  const size_t from = FindWord(text.substr(start), "from", false);
  // The position of "from" is relative to start, so it serves directly as the length of the list.
  std::string list = text.substr(start, from == std::string::npos ? std::string::npos : from);
  for (const char* word : {"distinct", "all"}) {
    const size_t first = list.find_first_not_of(" \t\r\n");
    // Removes the word only at the head of the list, where it is a keyword of the select and not
    // part of a column.
    if (first != std::string::npos && FindWord(list, word, false) == first)
      list = list.substr(first + std::string(word).size());
  }
  for (const std::string& raw : SplitTopLevel(list)) {
    std::vector<std::string> words;
    std::string w;
    // The added blank ends the last word, which would otherwise never be pushed.
    for (char c : raw + " ") {
      if (static_cast<unsigned char>(c) <= ' ') {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (words.size() == 3 && rtl::SameText(words[1], "AS")) words.erase(words.begin() + 1);
    // Drops what is not a plain column with at most one alias: "*" and "SUM(X) T" both fail the
    // name test.
    if (words.empty() || words.size() > 2 || !IsPlainName(words[0])) continue;
    // Without a point rfind gives npos, and npos + 1 wraps to 0, so an unqualified name is taken
    // whole.
    std::string name = words.size() == 2 ? words[1] : words[0].substr(words[0].rfind('.') + 1);
    if (!IsPlainName(name) || name.find('.') != std::string::npos) continue;
    // emplace does not overwrite, so of two columns with the same result name the first one stays.
    out.emplace(rtl::UpperCase(name), words[0]);
  }
  return out;
}

// The types for which Literal can write a value. A type added here needs a branch there too, or
// its conditions end in NotOfType.
bool IsOffered(data::TFieldType t) {
  using namespace data;
  return IsTextType(t) || IsIntegerType(t) || IsFloatType(t) || IsDateTimeType(t) || t == ftBoolean;
}

// Withheld from the user while auditoria_ is false; the comparison ignores letter case.
const char* const kAuditFields[] = {"act_usua", "act_hora", "act_esta"};

// Doubles the inner quotes so that the value stays one literal: O'Neil becomes 'O''Neil'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Marked noreturn so that Literal can end a branch with this call and needs no return value after
// it.
[[noreturn]] void NotOfType(const std::string& value, const data::TField* f) {
  throw rtl::EConvertError("'" + value + "' no es un valor válido para el campo " + f->DisplayName());
}

}  // namespace

std::string OperadorSQL(TQbeOperador op) {
  switch (op) {
    case TQbeOperador::Igual: return "=";
    case TQbeOperador::Distinto: return "<>";
    case TQbeOperador::Menor: return "<";
    case TQbeOperador::MenorIgual: return "<=";
    case TQbeOperador::Mayor: return ">";
    case TQbeOperador::MayorIgual: return ">=";
    case TQbeOperador::Como: return "LIKE";
    case TQbeOperador::EsNulo: return "IS NULL";
    case TQbeOperador::NoEsNulo: return "IS NOT NULL";
  }
  return "=";
}

std::vector<std::string> TQbeDialog::Describe() const {
  std::vector<std::string> lines{Caption};
  std::string fields;
  for (const TQbeCampo& c : Campos) fields += (fields.empty() ? "" : ", ") + c.Nombre;
  lines.push_back("Campos: " + fields);
  for (const TQbeCondicion& c : Condiciones)
    lines.push_back("Condición: " + c.Campo + " " + OperadorSQL(c.Operador) +
                    (c.Operador == TQbeOperador::EsNulo || c.Operador == TQbeOperador::NoEsNulo
                         ? ""
                         : " " + c.Valor));
  for (const TQbeOrden& o : Ordenes)
    lines.push_back("Orden: " + o.Campo + (o.Ascendente ? " ascendente" : " descendente"));
  lines.push_back("[Aceptar] [Cancelar]");
  return lines;
}

// Reads one typed command: CLEAR, ORDER field [ASC|DESC], or a field followed by an operator and
// its value. The field ends at the first blank, so "COD =5" is accepted and "COD=5" is not. A
// refused line returns false and leaves both lists as they were.
bool TQbeDialog::Enter(const std::string& line) {
  const std::string text = rtl::Trim(line);
  const size_t sp = text.find(' ');
  const std::string first = text.substr(0, sp);
  const std::string rest = sp == std::string::npos ? std::string() : rtl::Trim(text.substr(sp + 1));
  if (rtl::SameText(text, "CLEAR")) {
    Condiciones.clear();
    Ordenes.clear();
    return true;
  }
  if (first.empty() || rest.empty()) return false;
  if (rtl::SameText(first, "ORDER")) {
    const size_t at = rest.find(' ');
    const std::string field = rest.substr(0, at);
    const std::string dir = at == std::string::npos ? std::string() : rtl::Trim(rest.substr(at + 1));
    if (!dir.empty() && !rtl::SameText(dir, "ASC") && !rtl::SameText(dir, "DESC")) return false;
    // Anything but DESC is ascending, including no direction at all.
    Ordenes.push_back({field, !rtl::SameText(dir, "DESC")});
    return true;
  }
  if (rtl::SameText(rest, "IS NULL") || rtl::SameText(rest, "IS NOT NULL")) {
    Condiciones.push_back(
        {first, rtl::SameText(rest, "IS NULL") ? TQbeOperador::EsNulo : TQbeOperador::NoEsNulo, ""});
    return true;
  }
  // Longer operators first, so that "<=" is not read as "<".
  static const std::pair<const char*, TQbeOperador> ops[] = {
      {"<>", TQbeOperador::Distinto}, {"<=", TQbeOperador::MenorIgual}, {">=", TQbeOperador::MayorIgual},
      {"=", TQbeOperador::Igual},     {"<", TQbeOperador::Menor},       {">", TQbeOperador::Mayor}};
  for (const auto& [sym, op] : ops)
    if (rest.rfind(sym, 0) == 0) {
      // The value may be empty: "NOM =" is accepted here, and Literal later writes '' for a text
      // field or raises an error for the other types.
      Condiciones.push_back({first, op, rtl::Trim(rest.substr(std::string(sym).size()))});
      return true;
    }
  if (rest.size() > 5 && rtl::SameText(rest.substr(0, 5), "LIKE ")) {
    Condiciones.push_back({first, TQbeOperador::Como, rtl::Trim(rest.substr(5))});
    return true;
  }
  return false;
}

TZYDBQbe::TZYDBQbe(rtl::TComponent* owner) : forms::TSpeedButton(owner) {
  SetBounds(0, 0, 86, 28);
}

TZYDBQbe::~TZYDBQbe() = default;

// Takes the command text as it is now for the base of later selections, so the dataset must
// already hold its statement. The remembered conditions and orderings are dropped because they
// name fields of the former dataset.
void TZYDBQbe::SetDataset(data::TCustomClientDataSet* dataSet) {
  dataSet_ = dataSet;
  baseText_ = dataSet ? dataSet->CommandText() : std::string();
  selectColumns_ = SelectedColumns(baseText_);
  lastConditions_.clear();
  lastOrders_.clear();
}

void TZYDBQbe::Inicializar(bool auditoria) { auditoria_ = auditoria; }

std::vector<TQbeCampo> TZYDBQbe::CamposOfrecidos() const {
  std::vector<TQbeCampo> out;
  data::TCustomClientDataSet* ds = Dataset();
  if (!ds) return out;
  for (data::TField* f : ds->Fields())
    if (CampoOfrecido(f->FieldName) == f) out.push_back({f->FieldName, f->DisplayName(), f->DataType()});
  return out;
}

// The single gate for field names: the list shown to the user and the names in a built statement
// both pass through it. It returns null for a field that may not be used, which ArmarTexto turns
// into an exception.
const data::TField* TZYDBQbe::CampoOfrecido(const std::string& name) const {
  data::TCustomClientDataSet* ds = Dataset();
  if (!ds) return nullptr;
  const data::TField* f = ds->FindField(name);
  // Only columns of the statement: calculated and look-up fields are not in it.
  if (!f || f->FieldKind != data::fkData || !IsOffered(f->DataType())) return nullptr;
  for (int i = 0; i < excluir_.Count(); ++i)
    if (rtl::SameText(rtl::Trim(excluir_.Get(i)), f->FieldName)) return nullptr;
  if (!auditoria_)
    for (const char* audit : kAuditFields)
      if (rtl::SameText(f->FieldName, audit)) return nullptr;
  // NombreSQL writes this name into the statement without quotes, so a name with blanks or other
  // symbols is not offered.
  if (!IsPlainName(f->Origin.empty() ? f->FieldName : f->Origin)) return nullptr;
  return f;
}

// Prefers the field's Origin, then the column found in the select list, then the bare field name.
// With "select A.COD_EMPL from ..." and no Origin, COD_EMPL is written as A.COD_EMPL, which stays
// unambiguous when a joined table has the same column.
std::string TZYDBQbe::NombreSQL(const data::TField* f) const {
  std::string name = f->Origin;
  if (name.empty()) {
    auto it = selectColumns_.find(rtl::UpperCase(f->FieldName));
    name = it != selectColumns_.end() ? it->second : f->FieldName;
  }
  return CamposEnMayusculas ? rtl::UpperCase(name) : name;
}

// Converts the typed value into SQL by the field's type, or throws EConvertError. Numbers and
// dates are parsed and written anew from the parsed value, so the typed characters themselves
// reach the statement only for text, inside Quoted.
std::string TZYDBQbe::Literal(const data::TField* f, const TQbeCondicion& c) const {
  const data::TFieldType t = f->DataType();
  const std::string v = rtl::Trim(c.Valor);
  if (c.Valor.find('\0') != std::string::npos) NotOfType(c.Valor, f);
  if (c.Operador == TQbeOperador::Como) {
    if (!data::IsTextType(t))
      throw rtl::EConvertError("El campo " + f->DisplayName() + " no admite la comparación LIKE");
    // Uses the untrimmed value, since leading and trailing blanks may be part of the pattern; %
    // and _ pass through as wildcards.
    return Quoted(c.Valor);
  }
  if (data::IsTextType(t)) return Quoted(c.Valor);
  if (data::IsIntegerType(t)) {
    int64_t n;
    if (v.empty() || !rtl::TryStrToInt64(v, n)) NotOfType(c.Valor, f);
    return std::to_string(n);
  }
  if (data::IsFloatType(t)) {
    long double x;
    if (v.empty() || !rtl::TryStrToFloat(v, x) || !std::isfinite(x)) NotOfType(c.Valor, f);
    // The number is read with the session's settings but written with a point: where the comma is
    // the decimal separator, "3,5" becomes 3.5. A comma in the statement would read as a list
    // separator.
    rtl::TFormatSettings plain = rtl::FormatSettings();
    plain.DecimalSeparator = '.';
    plain.ThousandSeparator = ',';
    return rtl::FloatToStr(x, plain);
  }
  if (data::IsDateTimeType(t)) {
    rtl::TFormatSettings fs = rtl::FormatSettings();
    if (!FormatoFecha.empty()) fs.ShortDateFormat = FormatoFecha;
    rtl::TDateTime dt;
    if (v.empty() || !rtl::TryStrToDateTime(v, dt, fs)) NotOfType(c.Valor, f);
    // The user's format is only for reading: the statement gets the form the
    // databases keep date-times in, whatever the session's settings.
    if (t == data::ftTime) dt = rtl::Frac(dt);
    // In a format string the colon stands for TimeSeparator, so the separators are fixed here. 5
    // March 2024 at 14:30 gives '2024-03-05 14:30:00'; nn is the minutes.
    rtl::TFormatSettings iso = fs;
    iso.DateSeparator = '-';
    iso.TimeSeparator = ':';
    return Quoted(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, iso));
  }
  if (t == data::ftBoolean) {
    for (const char* yes : {"true", "s", "si", "sí", "1"})
      if (rtl::SameText(v, yes)) return "TRUE";
    for (const char* no : {"false", "n", "no", "0"})
      if (rtl::SameText(v, no)) return "FALSE";
    NotOfType(c.Valor, f);
  }
  NotOfType(c.Valor, f);
}

// Builds the whole statement without touching the dataset, so it also serves as the check of a
// selection, failing by exception. For example, "select * from T order by A" with the condition B
// = 5 on an integer field and C descending gives "select * from T where (B = 5) order by C desc,
// A".
std::string TZYDBQbe::ArmarTexto(const std::vector<TQbeCondicion>& condiciones,
                                 const std::vector<TQbeOrden>& ordenes) const {
  auto field = [this](const std::string& name) {
    const data::TField* f = CampoOfrecido(name);
    if (!f) throw rtl::EInvalidOperation("El campo " + name + " no está disponible para la selección");
    return f;
  };
  std::vector<std::string> conds;
  for (const TQbeCondicion& c : condiciones) {
    const data::TField* f = field(c.Campo);
    std::string cond = NombreSQL(f) + " " + OperadorSQL(c.Operador);
    if (c.Operador != TQbeOperador::EsNulo && c.Operador != TQbeOperador::NoEsNulo)
      cond += " " + Literal(f, c);
    conds.push_back(cond);
  }
  if (conds.empty()) {
    // The extra condition is the program's own text and stands for an empty selection.
    std::string extra = rtl::Trim(zquery_);
    // The loop below writes its own " AND " or " where ", so a leading "and" would double it: "and
    // X = 1" is reduced to "X = 1".
    if (FindWord(extra, "and", false) == 0) extra = rtl::Trim(extra.substr(3));
    if (!extra.empty()) conds.push_back(extra);
  }
  std::vector<std::string> terms;
  for (const TQbeOrden& o : ordenes) terms.push_back(NombreSQL(field(o.Campo)) + (o.Ascendente ? " asc" : " desc"));

  const size_t orderAt = FindOrderBy(baseText_);
  // Trailing blanks of the stored text would otherwise double up before what is appended.
  const std::string head =
      rtl::TrimRight(baseText_.substr(0, orderAt == std::string::npos ? baseText_.size() : orderAt));
  std::string text = head;
  if (!conds.empty()) {
    // FindWord skips parentheses, so a WHERE inside a sub-query does not count and the statement
    // still gets its own.
    text += FindWord(head, "where", false) != std::string::npos ? " AND " : " where ";
    // The parentheses keep an OR inside one condition from regrouping with the conditions beside
    // it.
    for (size_t i = 0; i < conds.size(); ++i) text += (i ? " AND (" : "(") + conds[i] + ")";
  }
  std::string joined;
  for (const std::string& t : terms) joined += (joined.empty() ? "" : ", ") + t;
  if (orderAt != std::string::npos) {
    // The stored ordering stays, after the user's.
    const std::string stored = baseText_.substr(orderAt);
    const size_t by = FindWord(stored, "by", false);
    text += " order by " + (joined.empty() ? "" : joined + ", ") + rtl::TrimLeft(stored.substr(by + 2));
  } else if (!joined.empty()) {
    text += " order by " + joined;
  }
  return text;
}

void TZYDBQbe::Aplicar(const std::vector<TQbeCondicion>& condiciones,
                       const std::vector<TQbeOrden>& ordenes) {
  data::TCustomClientDataSet* ds = Dataset();
  if (!ds) throw rtl::EInvalidOperation("El botón de selección no tiene un conjunto de datos");
  // Built before anything changes: if a field or value is refused, the exception leaves the
  // dataset open with its former text and the remembered selection intact.
  const std::string text = ArmarTexto(condiciones, ordenes);
  lastConditions_ = condiciones;
  lastOrders_ = ordenes;
  ds->Close();
  ds->SetCommandText(text);
  // Runs between setting the text and opening, the point where parameters of the new statement can
  // be given their values.
  if (OnSetupParametros) OnSetupParametros();
  ds->Open();
}

void TZYDBQbe::Click() {
  // The inherited click comes first, so a dataset that its handler attaches is already seen by the
  // test below.
  forms::TSpeedButton::Click();
  if (!Dataset()) return;
  TQbeDialog dialog;
  dialog.Caption = Hint().empty() ? "Selección y ordenamientos" : Hint();
  dialog.Campos = CamposOfrecidos();
  dialog.PermiteFiltro = PermiteFiltro;
  dialog.Condiciones = lastConditions_;
  dialog.Ordenes = lastOrders_;
  // Holds the local dialog by reference, so it must not be called after this method returns. It
  // reports a bad selection by letting the exception of ArmarTexto through.
  dialog.Comprobar = [this, &dialog] { ArmarTexto(dialog.Condiciones, dialog.Ordenes); };
  if (forms::RunModal(dialog) != forms::mrOk) return;
  try {
    // Checks the confirmed selection again and shows its errors as a message. Aplicar stays
    // outside the try, so errors from reopening the dataset go to the caller.
    ArmarTexto(dialog.Condiciones, dialog.Ordenes);
  } catch (const rtl::EConvertError& e) {
    forms::MessageDlg(e.Message, forms::mtError, forms::Buttons({forms::mbOK}));
    return;
  } catch (const rtl::EInvalidOperation& e) {
    forms::MessageDlg(e.Message, forms::mtError, forms::Buttons({forms::mbOK}));
    return;
  }
  Aplicar(dialog.Condiciones, dialog.Ordenes);
}

}  // namespace pkg
