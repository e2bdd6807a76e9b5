/*
 * Builds datasets, fields, parameters and report components from compact definition tables, so a
 * module can be described as data. MakeQuery drives the main path: it creates a dataset, sets its
 * provider and text, then hands the tables to MakeParams and MakeFields, the latter using NewOf to
 * pick a field class. The dataset must have its name before its fields are made, because their
 * names start with it. The other helpers stand alone.
 */
#include "reports/ModuleDescription.h"

namespace describe {

// Every line gets a CRLF, the last one included: {"a", "b"} gives "a\r\nb\r\n", and an empty list
// gives an empty string. Entries must not be null.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// The two trailing flags are required and key. The dates follow datesRequired but are never keys,
// and SEC_CADE is neither.
std::vector<FieldDef> AssignmentFields(bool datesRequired) {
  return {{Kind::Integer, "RMT_PLAN", 0, "", true, true},
          {Kind::DateTime, "FEC_INIC", 0, "", datesRequired},
          {Kind::DateTime, "FEC_FINA", 0, "", datesRequired},
          {Kind::Float, "SEC_CADE"},
          {Kind::FixedChar, "TIP_ENCA", 1, "", true, true},
          {Kind::Float, "COD_EMRE", 0, "", true, true},
          {Kind::Float, "COD_EMPL", 0, "", true, true},
          {Kind::FixedChar, "NRO_CONT", 12, "", true, true},
          {Kind::String, "APE_EMPL", 40},
          {Kind::String, "NOM_EMPL", 40},
          {Kind::FixedChar, "COD_CARR", 6},
          {Kind::Integer, "RMT_PLAR", 0, "", true, true},
          {Kind::FixedChar, "COD_RESO", 10},
          {Kind::DateTime, "FEC_RESO"}};
}

report::TfrxDBDataset* MakeAdapter(rtl::TComponent* owner, const char* name, const char* userName) {
  auto* a = owner->Create<report::TfrxDBDataset>(name);
  a->UserName = userName;
  // Keeps the dataset open when the report finishes, so other users of it keep their rows.
  a->CloseDataSource = false;
  a->BCDToCurrency = false;
  return a;
}

void SetUpPdfExport(report::TfrxPDFExport* e) {
  e->UseFileCache = true;
  e->ShowProgress = true;
  // An existing file of the same name is replaced without a question.
  e->OverwritePrompt = false;
  e->DataOnly = false;
  e->PrintOptimized = false;
  e->Outline = false;
  e->Background = false;
  e->HTMLTags = true;
  e->Quality = 95;
  e->Transparency = false;
  e->Author = "FastReport";
  e->Subject = "FastReport PDF export";
  e->ProtectionFlags = report::ePrint | report::eModify | report::eCopy | report::eAnnot;
  e->HideToolbar = e->HideMenubar = e->HideWindowUI = false;
  e->FitWindow = e->CenterWindow = e->PrintScaling = false;
  e->PDFA = false;
}

void NameModule(rtl::TComponent* module, const std::string& base) {
  rtl::TComponent* owner = module->Owner();
  std::string name = base;
  // The first pass tests base itself, later ones base_1, base_2 and so on until a name is free.
  // Comparing with module lets it keep a name it already holds; without an owner, base is used
  // unchanged.
  for (int n = 1; owner && owner->FindComponent(name) && owner->FindComponent(name) != module; ++n)
    name = base + "_" + std::to_string(n);
  module->SetName(name);
}

namespace {
data::TField* NewOf(rtl::TComponent* owner, const std::string& name, data::TDataSet* ds, const FieldDef& d) {
  using namespace data;
  switch (d.Class) {
    case Kind::Float: return NewField<TFloatField>(owner, name, ds, d.Name);
    case Kind::Currency: {
      auto* f = NewField<TFloatField>(owner, name, ds, d.Name);
      f->Currency = true;
      return f;
    }
    case Kind::DateTime: return NewField<TDateTimeField>(owner, name, ds, d.Name);
    case Kind::Integer: return NewField<TIntegerField>(owner, name, ds, d.Name);
    case Kind::SmallInt: return NewField<TSmallintField>(owner, name, ds, d.Name);
    case Kind::Blob: return NewField<TBlobField>(owner, name, ds, d.Name);
    case Kind::String: return NewField<TStringField>(owner, name, ds, d.Name, d.Size);
    case Kind::FixedChar: {
      auto* f = NewField<TStringField>(owner, name, ds, d.Name, d.Size);
      f->SetFixedChar(true);
      return f;
    }
    case Kind::Calculated: return NewField<TStringField>(owner, name, ds, d.Name, d.Size, fkCalculated);
  }
  // A new Kind needs a case above, since MakeFields uses the result without a null test.
  return nullptr;
}
}  // namespace

void MakeFields(rtl::TComponent* owner, data::TDataSet* ds, const std::vector<FieldDef>& fields, bool origin) {
  for (const FieldDef& d : fields) {
    data::TField* f = NewOf(owner, ds->Name() + d.Name, ds, d);
    f->DisplayLabel = d.Label;
    f->Required = d.Required;
    if (d.Key) f->ProviderFlags = data::pfInUpdate | data::pfInWhere | data::pfInKey;
    // A calculated field has no column behind it, so it gets no origin.
    if (origin && d.Class != Kind::Calculated) f->Origin = d.Name;
  }
}

void MakeParams(data::TCustomClientDataSet* ds, const std::vector<ParamDef>& params) {
  // Parameters are appended, so a second call with the same list would add them again.
  for (const ParamDef& p : params) ds->Params().CreateParam(p.Type, p.Name, data::ptInput);
}

pkg::YClientDataSet* MakeQuery(rtl::TComponent* owner, const char* name, const char* provider,
                               const std::string& text, const std::vector<ParamDef>& params,
                               const std::vector<FieldDef>& fields, bool origin) {
  auto* q = owner->Create<pkg::YClientDataSet>(name);
  q->ProviderName = provider;
  q->Company = 0;
  q->YAuditFields = false;
  // With empty text the command is left untouched, for a dataset whose query is set elsewhere or
  // by its provider.
  if (!text.empty()) q->SetCommandText(text);
  MakeParams(q, params);
  MakeFields(owner, q, fields, origin);
  return q;
}

}  // namespace describe
