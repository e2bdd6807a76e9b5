/*
 * Fills an empty suite database with invented companies, users, organisation trees, employees and
 * chains of acting assignments. GenerateSampleData does all the work in one transaction: it
 * prepares an Inserter for each table, writes the fixed rows, then loops over the companies and
 * their chains. A single Lcg, started from the seed in the options, supplies the draws, so their
 * order is part of the data. Employees are made on demand while a chain is built, each with a
 * contract and a plant position, and the chain's rows then refer to them by the numbers kept in
 * Employee.
 */
#include "suite/database/SampleData.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "suite/database/PasswordHash.h"

namespace suite {

namespace {

// The sample users' hashes are made at the installation's strength, which is
// slow on purpose; a process that makes many sample databases (the tests)
// makes each one once.
std::string SampleHash(const std::string& secret, const std::string& salt) {
  static std::mutex lock;
  static std::map<std::pair<std::string, std::string>, std::string> made;
  // The lock is held while a missing hash is computed, so two threads asking for the same pair
  // make it once and the second waits. Secret and salt together form the key, because the same
  // secret gives another hash under another salt.
  std::lock_guard g(lock);
  auto it = made.find({secret, salt});
  if (it == made.end()) it = made.emplace(std::make_pair(secret, salt), HashSecretWithSalt(secret, salt)).first;
  return it->second;
}

using db::TDbBlob;
using db::TDbDateTime;
using db::TDbValue;

// A small generator of our own: the standard distributions differ between
// libraries, and the data must not.
struct Lcg {
  uint64_t s;
  // The seed goes through one step of the generator before the first draw. The arithmetic is
  // unsigned and wraps at 64 bits, which the generator relies on.
  explicit Lcg(uint64_t seed) : s(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint32_t Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the upper 31 bits of the state, because the low bits of such a generator repeat after
    // short periods. Results run from 0 to 2147483647.
    return static_cast<uint32_t>(s >> 33);
  }
  // Gives 0 to n - 1. n must be positive: zero would divide by zero, which is why callers with a
  // computed bound pass it through std::max(1, ...).
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// One prepared insert a table, values in column order.
class Inserter {
 public:
  // Each column also names its parameter, so columns A and B give "(A, B) VALUES (:A, :B)". Names
  // go into the text as they are, so they must be plain identifiers.
  Inserter(db::TDbConnection& conn, const std::string& table, const std::vector<std::string>& columns) {
    std::string cols, vals;
    for (const auto& c : columns) {
      cols += (cols.empty() ? "" : ", ") + c;
      vals += (vals.empty() ? ":" : ", :") + c;
    }
    st_ = conn.Prepare("INSERT INTO " + table + " (" + cols + ") VALUES (" + vals + ")");
    table_ = table;
  }
  void Add(const std::vector<TDbValue>& values) {
    // Values are bound by position, so a missing or extra one would shift or lose data. The check
    // catches a wrong count but not two values in swapped places; their order must follow the
    // column list given to the constructor.
    if (values.size() != st_->ParamNames().size())
      throw db::EDbError("Sample row of " + table_ + " has " + std::to_string(values.size()) + " values for " +
                         std::to_string(st_->ParamNames().size()) + " columns");
    for (size_t i = 0; i < values.size(); ++i) st_->Bind(i, values[i]);
    st_->Run();
  }

 private:
  std::unique_ptr<db::TDbStatement> st_;
  std::string table_;
};

// Dates are counted in days, with the time of day as the fraction. All sample dates are offsets
// from this day and not from today, so the rows do not change with the date of the run.
constexpr double kBaseDay = 45292;  // 1 January 2024

// A tiny 24-bit BMP in the company's colour, with a stripe.
std::string Logo(unsigned char r, unsigned char g, unsigned char b) {
  // A BMP row must fill a multiple of 4 bytes. 16 pixels of 3 bytes make 48, so no padding is
  // written; another width could need some. The whole image takes 54 + 48 * 8 = 438 bytes.
  const int w = 16, h = 8, rowBytes = w * 3;
  const uint32_t size = 54 + rowBytes * h;
  std::string s(size, '\0');
  // BMP headers store numbers with the lowest byte first: 438 is written as B6 01 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, size);
  // Pixels start after the 14-byte file header and the 40-byte information header. Header bytes
  // not set here stay zero from the string's construction.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  s[26] = 1;
  s[28] = 24;
  put32(34, rowBytes * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t p = 54 + static_cast<size_t>(y * rowBytes + x * 3);
      // BMP rows run from the bottom up, but rows 3 and 4 are the middle of 8, so the stripe looks
      // the same either way. Each pixel is stored blue, green, red.
      bool stripe = y == 3 || y == 4;
      s[p] = static_cast<char>(stripe ? 255 : b);
      s[p + 1] = static_cast<char>(stripe ? 255 : g);
      s[p + 2] = static_cast<char>(stripe ? 255 : r);
    }
  return s;
}

// Both name lists hold 21 entries, and newEmployee draws from them with that number written out,
// so a change in length must be made there too. Reordering them changes the generated names.
const char* kSurnames[] = {"GARCIA",  "RODRIGUEZ", "MARTINEZ", "LOPEZ",  "GONZALEZ", "PEREZ",   "SANCHEZ",
                           "RAMIREZ", "TORRES",    "FLOREZ",   "RIVERA", "GOMEZ",    "DIAZ",    "MORENO",
                           "MUÑOZ",   "ROJAS",     "VARGAS",   "CASTRO", "ORTIZ",    "JIMENEZ", "PEÑA"};
const char* kNames[] = {"ANA MARIA", "CARLOS",  "LUISA",  "JOSE",   "MARTHA", "ANDRES",  "PAOLA",
                        "JULIAN",    "CATALINA", "FELIPE", "SOFIA",  "RAMON",  "MONICA",  "IVAN",
                        "ÁNGELA",    "NÉSTOR",   "DIANA",  "HERNAN", "LUCIA",  "ESTEBAN", "NUBIA"};

struct Post {
  const char* code;
  const char* name;
  const char* grade;
  double salary;
};
// Ordered from the highest post to the lowest. Chains rely on this: each further member gets the
// next index, so a lower post stands in for the one above it. Employee::post is an index into this
// array.
const Post kPosts[] = {{"GER001", "GERENTE GENERAL", "G01", 12500000}, {"DIR001", "DIRECTOR DE AREA", "D02", 8200000},
                       {"JEF001", "JEFE DE SECCION", "J03", 5600000},  {"PRO001", "PROFESIONAL ESPECIALIZADO", "P04", 4100000},
                       {"PRO002", "PROFESIONAL UNIVERSITARIO", "P05", 3300000}, {"TEC001", "TECNICO ADMINISTRATIVO", "T06", 2400000},
                       {"AUX001", "AUXILIAR ADMINISTRATIVO", "A07", 1700000}};
constexpr int kPostCount = sizeof kPosts / sizeof kPosts[0];

// What a chain needs to know about a person after the rows are written: the keys of the employee,
// contract and plant position, and the salary and post that the assignment rows repeat.
struct Employee {
  double code;
  std::string contract;
  int post;
  int plant;
  int nodeRegional, nodeDependency, rmtNode;
  double salary;
};

// Company 1 and number 1 give C01-0000001, which is 11 characters and fits the 12 of NRO_CONT.
std::string ContractNo(int company, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%02d-%07d", company, n);
  return buf;
}

}  // namespace

void GenerateSampleData(db::TDbConnection& conn, const TSampleOptions& o) {
  // One generator serves all companies in turn, so adding, removing or moving a draw changes the
  // random values of every row after it.
  Lcg rnd(o.Seed);
  const TDbValue null;
  const TDbValue who = "ZENVAR";
  auto at = [](double d) { return TDbValue(TDbDateTime{d}); };
  // Thirty days before the base day at 0.375 of a day, that is 2 December 2023 at 09:00. Every
  // audited row carries this same time.
  const TDbValue auditTime = at(kBaseDay - 30 + 0.375);
  const TDbValue A = "A";

  conn.StartTransaction();
  try {
    // Companies.
    Inserter empre(conn, "GN_EMPRE", {"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR",
                                      "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    empre.Add({sample::kCompanyMain, "ZDEMO", "ZENVAR DEMOSTRACIÓN S.A.", TDbBlob{Logo(0, 90, 160)}, 900123456.0,
               170, who, auditTime, A});
    empre.Add({sample::kCompanyNorth, "INORTE", "INDUSTRIAS DEL NORTE, LTDA.", TDbBlob{Logo(160, 40, 0)},
               800987654.0, 170, who, auditTime, A});
    // This company has no logo, so a null BMP_REPO occurs in the data too.
    empre.Add({sample::kCompanyEmpty, "CANDINA", "COMERCIAL ANDINA", null, 830555111.0, 862, who, auditTime, A});

    // Users and their companies.
    Inserter usuar(conn, "GN_USUAR", {"COD_USUA", "NOM_USUA", "TIP_USUA", "PER_USUA", "IND_BLOQ", "MEN_BLOQ",
                                      "CLA_USUA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    Inserter uempr(conn, "GN_UEMPR", {"COD_USUA", "COD_EMPR", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    struct User {
      const char* code;
      const char* name;
      const char* type;
      const char* perms;
      bool blocked;
      std::vector<int> companies;
    };
    const User users[] = {
        {sample::kUserAudit, "AUDITORÍA DEL SISTEMA", "A", "NNNNN", false, {1, 2, 3}},
        {sample::kUserQuery, "USUARIO DE CONSULTA", "C", "NNNNS", false, {1, 2}},
        {sample::kUserQueryNo, "CONSULTA SIN PROGRAMA", "C", "NNNNN", false, {1}},
        {sample::kUserEntry, "DIGITADOR DE NÓMINA", "D", "SSSSS", false, {1}},
        {sample::kUserBlocked, "USUARIO BLOQUEADO", "C", "NNNNS", true, {1}},
        {sample::kUserNoCompany, "USUARIO SIN EMPRESAS", "D", "SSSSS", false, {}},
    };
    int userNo = 0;
    for (const User& u : users) {
      char salt[24];
      // The salt is the seed and the user's number, each as 8 hex digits: the default seed gives
      // 0134d6e500000001 for the first user. Users share one secret but get different hashes, and
      // the hashes repeat between runs.
      std::snprintf(salt, sizeof salt, "%08x%08x", o.Seed, static_cast<unsigned>(++userNo));
      usuar.Add({u.code, u.name, u.type, u.perms, u.blocked ? "S" : "N",
                 u.blocked ? TDbValue(sample::kBlockedMessage) : null,
                 SampleHash(o.UserSecret, salt), who, auditTime, A});
      // An empty list writes no row here, which is how a user without companies comes about.
      for (int c : u.companies) uempr.Add({u.code, c, who, auditTime, A});
    }

    Inserter progr(conn, "GN_PROGR", {"COD_PROG", "NOM_PROG", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    progr.Add({"ZGNLIBRE", "LIBRERIA GENERAL", who, auditTime, A});
    progr.Add({"ZNMNOMIN", "LIQUIDACION DE NOMINA", who, auditTime, A});
    progr.Add({"ZNMENCAR", "ENCARGOS", who, auditTime, A});

    // Political division; code 0 rows exist so that look-ups can show they are never found.
    Inserter pais(conn, "gn_paise", {"cod_pais", "nom_pais", "abr_pais", "ind_pais", "cod_mone", "act_usua",
                                     "act_hora", "act_esta"});
    pais.Add({0, "SIN PAIS", "NA", 0, 0, who, auditTime, A});
    pais.Add({170, "COLOMBIA", "COL", 57, 1, who, auditTime, A});
    pais.Add({862, "VENEZUELA", "VEN", 58, 2, who, auditTime, A});
    pais.Add({218, "ECUADOR", "ECU", 593, 3, who, auditTime, A});
    Inserter divip(conn, "gn_divip", {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca", "nom_mpio", "ACT_USUA",
                                      "ACT_HORA", "ACT_ESTA"});
    struct Div {
      int p, d, m, l;
      const char* name;
    };
    // A zero marks a level that does not apply: 170, 5, 0, 0 is a department, 170, 5, 1, 0 a
    // municipality in it, and 170, 11, 1, 1 a locality of municipality 11, 1.
    const Div divs[] = {{170, 0, 0, 0, "SIN DEPARTAMENTO"}, {170, 5, 0, 0, "ANTIOQUIA"},
                        {170, 11, 0, 0, "BOGOTÁ D.C."},     {170, 76, 0, 0, "VALLE DEL CAUCA"},
                        {170, 5, 1, 0, "MEDELLÍN"},         {170, 5, 88, 0, "BELLO"},
                        {170, 11, 1, 0, "BOGOTÁ"},          {170, 76, 1, 0, "CALI"},
                        {170, 11, 1, 1, "USAQUÉN"},         {170, 11, 1, 2, "CHAPINERO"},
                        {862, 1, 0, 0, "DISTRITO CAPITAL"}, {862, 1, 1, 0, "CARACAS"}};
    for (const Div& d : divs) divip.Add({d.p, d.d, d.m, d.l, d.name, who, auditTime, A});

    Inserter nivel(conn, "GN_NIVEL", {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE", "NOM_NIVE",
                                      "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    Inserter anive(conn, "GN_ANIVE", {"COD_EMPR", "RMT_ANIV", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE",
                                      "RMT_PADR", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    Inserter cargo(conn, "BI_CARGO", {"COD_EMPR", "COD_CARG", "NOM_CARG", "GRA_CARG", "ACT_USUA", "ACT_HORA",
                                      "ACT_ESTA"});
    Inserter emple(conn, "BI_EMPLE", {"COD_EMPR", "COD_EMPL", "APE_EMPL", "NOM_EMPL", "ACT_USUA", "ACT_HORA",
                                      "ACT_ESTA"});
    Inserter contr(conn, "NM_CONTR",
                   {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_CARG", "COD_ARBO", "IDE_ARBO", "COD_NIV1", "COD_NIV2",
                    "COD_NIV3", "COD_NIV4", "COD_NIV5", "COD_NIV6", "COD_NIV7", "RMT_NIVE", "FEC_INGR", "SUE_BASI",
                    "IND_ACTI", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    Inserter plant(conn, "AC_PLANT",
                   {"COD_EMPR", "RMT_PLAN", "COD_EMPL", "COD_CARG", "COD_ARBO", "IDE_ARBO", "COD_NIV1", "COD_NIV2",
                    "COD_NIV3", "COD_NIV4", "COD_NIV5", "COD_NIV6", "COD_NIV7", "RMT_NIVE", "ACT_USUA", "ACT_HORA",
                    "ACT_ESTA"});
    Inserter cenca(conn, "NM_CENCA",
                   {"COD_EMPR", "SEC_CADE", "RMT_CENC", "FEC_INIC", "FEC_FINA", "IND_ACTI", "COD_EMOC", "NRO_CTOC",
                    "COD_EMPL", "NRO_CONT", "COD_EMRE", "NRO_CONR", "RMT_PLAR", "SUE_BASR", "COD_CARR", "SUE_BASI",
                    "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    Inserter encar(conn, "NM_ENCAR",
                   {"COD_EMPR", "TIP_ENCA", "POR_ENCA", "NRO_CONT", "COD_EMPL", "COD_CARG", "SUE_BASI", "CON_FIJ1",
                    "CON_FIJ2", "CON_FIJ3", "RMT_PLAN", "COD_ESCA", "COD_EMRE", "NRO_CONR", "COD_CARR", "SUE_BASR",
                    "CON_FI1R", "CON_FI2R", "CON_FI3R", "RMT_PLAR", "COD_ESCR", "FEC_INIC", "FEC_FINA", "TIP_ACTU",
                    "IND_ESTA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "FEC_IENC", "FEC_FENC", "IND_PLAN", "COD_ECPA",
                    "COD_ECPN", "COD_ECRA", "COD_ECRN", "COD_EPRA", "COD_EPRN", "IND_INIC", "IND_FINA", "ENC_ATRA",
                    "ENC_UNIC", "RMT_ENCA", "RMT_ANTE", "OCU_PADO", "TOM_UBER", "SEC_CADE", "FEC_NOMI", "POR_DIEN",
                    "CRG_REML", "FEC_RESO", "COD_RESO", "FEC_POSE", "RES_POSE", "RES_MOVI", "FEC_RMOV"});
    Inserter henca(conn, "NM_HENCA",
                   {"COD_EMPR", "RMT_HENC", "RMT_PLAN", "FEC_INIC", "FEC_FINA", "SEC_CADE", "TIP_ENCA", "COD_EMRE",
                    "NRO_CONR", "COD_EMPL", "NRO_CONT", "COD_CARG", "COD_CARR", "RMT_PLAR", "COD_RESO", "FEC_RESO",
                    "ACT_USUA", "ACT_HORA", "ACT_ESTA"});

    // Node, employee, plant and assignment numbers start again in each company. They may overlap
    // because the keys of those tables begin with COD_EMPR.
    for (int company : {sample::kCompanyMain, sample::kCompanyNorth, sample::kCompanyEmpty}) {
      // Tree "BI" (1): regional (level 1) and dependency (level 2); tree "AC" (2): areas.
      int rmtAniv = 0;
      std::map<int, int> depNode;  // dependency code -> node number
      std::vector<int> depCodes;
      for (int reg = 1; reg <= 2; ++reg) {
        nivel.Add({company, 1, "BI", 1, reg, reg == 1 ? "REGIONAL NORTE" : "REGIONAL SUR", who, auditTime, A});
        // Nodes are numbered through both trees of a company: region 1 gets node 1 and its
        // dependencies 2 to 4, region 2 gets 5 and 6 to 8, and the two areas get 9 and 10.
        int regNode = ++rmtAniv;
        anive.Add({company, regNode, 1, "BI", 1, reg, null, who, auditTime, A});
        for (int dep = 0; dep < 3; ++dep) {
          // Region 2 has dependencies 20, 21 and 22. newEmployee gets the region back with dep /
          // 10, so a region can hold at most ten under this scheme.
          int code = reg * 10 + dep;
          static const char* depNames[] = {"DEPENDENCIA ADMINISTRATIVA", "DEPENDENCIA FINANCIERA",
                                           "DEPENDENCIA DE OPERACIONES"};
          nivel.Add({company, 1, "BI", 2, code, std::string(depNames[dep]) + (reg == 1 ? " NORTE" : " SUR"), who,
                     auditTime, A});
          depNode[code] = ++rmtAniv;
          depCodes.push_back(code);
          // The region's node is the parent here; regions and areas are roots and have a null
          // parent.
          anive.Add({company, depNode[code], 1, "BI", 2, code, regNode, who, auditTime, A});
        }
      }
      for (int area = 1; area <= 2; ++area) {
        nivel.Add({company, 2, "AC", 1, area, area == 1 ? "AREA ADMINISTRATIVA" : "AREA OPERATIVA", who, auditTime, A});
        anive.Add({company, ++rmtAniv, 2, "AC", 1, area, null, who, auditTime, A});
      }
      for (const Post& p : kPosts) cargo.Add({company, p.code, p.name, p.grade, who, auditTime, A});

      if (company == sample::kCompanyEmpty) {
        // One employee, no chains.
        emple.Add({company, 3000001.0, "SOLITARIO", "UNO", who, auditTime, A});
        // The trees and posts are already written at this point; only contracts, plant positions
        // and chains are left out.
        continue;
      }

      // Employees, contracts and plant positions, made as the chains need them.
      int empNo = 0, plantNo = 0, encaNo = 0, hencNo = 0;
      // Writes the employee, contract and plant rows at once and returns their keys, so a chain
      // can refer to them directly. It captures by reference and advances the company's counters
      // on each call.
      auto newEmployee = [&](int post) {
        Employee e;
        ++empNo;
        // Employee 5 of company 2 gets 2000005. The company prefix keeps codes apart between
        // companies below one million employees, and a double holds such whole numbers exactly.
        e.code = company * 1000000.0 + empNo;
        e.contract = ContractNo(company, empNo);
        e.post = post;
        e.plant = ++plantNo;
        // Dependency 21, for example, sets region 2 and node 7. The contract and the plant
        // position below both repeat this place in the tree.
        int dep = depCodes[static_cast<size_t>(rnd.Below(static_cast<int>(depCodes.size())))];
        e.nodeRegional = dep / 10;
        e.nodeDependency = dep;
        e.rmtNode = depNode[dep];
        e.salary = kPosts[post].salary + 1000.0 * rnd.Below(200);
        std::string ape = std::string(kSurnames[rnd.Below(21)]) + " " + kSurnames[rnd.Below(21)];
        std::string nom = kNames[rnd.Below(21)];
        // Hits employees 3, 10, 17 and so on, so readers of the data meet names that need
        // trimming.
        if (empNo % 7 == 3) {  // names typed with blanks around them
          ape = "  " + ape + " ";
          nom = " " + nom;
        }
        emple.Add({company, e.code, ape, nom, who, auditTime, A});
        const TDbValue n1 = e.nodeRegional, n2 = e.nodeDependency, z = 0;
        // Only the first two of the seven level columns are used; the other five are 0, not null.
        // The hiring date falls between 2000 and 501 days before the base day.
        contr.Add({company, e.code, e.contract, kPosts[post].code, 1, "BI", n1, n2, z, z, z, z, z, e.rmtNode,
                   at(kBaseDay - 2000 + rnd.Below(1500)), e.salary, "S", who, auditTime, A});
        plant.Add({company, e.plant, e.code, kPosts[post].code, 1, "BI", n1, n2, z, z, z, z, z, e.rmtNode, who,
                   auditTime, A});
        return e;
      };

      for (int chain = 1; chain <= o.ChainsPerCompany; ++chain) {
        // With MaxLinksPerChain at 4 this gives 2, 3 or 4 links. A maximum of 2 or less still
        // gives 2, because the bound never drops below 1.
        int links = 2 + rnd.Below(std::max(1, o.MaxLinksPerChain - 1));
        // Leaves room for the chain to step down: 4 links start at post 0, 1 or 2 and end at 6 at
        // the latest. A chain longer than the post list starts at 0, and std::min below keeps its
        // remaining members on the last post.
        int firstPost = rnd.Below(std::max(1, kPostCount - links));
        std::vector<Employee> members;
        // One more person than links: member 0 is the origin, who leaves the first post open.
        // References into the vector are taken only after this loop, since push_back may move its
        // elements.
        for (int k = 0; k <= links; ++k) members.push_back(newEmployee(std::min(firstPost + k, kPostCount - 1)));
        const Employee& origin = members[0];
        // Starts lie between 400 and 7 days before the base day. Chain 300 with draws of 10 and 90
        // starts 90 days before it and ends 30 days after it, so it is active; a chain that ends
        // before the base day gets N.
        double start = kBaseDay - 400 + chain % 365 + rnd.Below(30);
        double end = start + 30 + rnd.Below(150);
        const char* active = end >= kBaseDay ? "S" : "N";
        // The last chain of the main company has lost its head row.
        bool withHead = !(company == sample::kCompanyMain && chain == o.ChainsPerCompany && chain > 1);
        // The head is row 0 of its chain: the member and replaced-person columns are null and
        // SUE_BASI holds the origin's own salary.
        if (withHead)
          cenca.Add({company, static_cast<double>(chain), 0, at(start), at(end), active, origin.code, origin.contract,
                     null, null, null, null, null, null, null, origin.salary, who, auditTime, A});
        // Link k puts member k in the place of member k - 1. For members A, B and C, row 1 has B
        // standing in for A and row 2 has C standing in for B, while the origin stays A in both.
        for (int k = 1; k <= links; ++k) {
          const Employee& m = members[static_cast<size_t>(k)];
          const Employee& r = members[static_cast<size_t>(k - 1)];
          cenca.Add({company, static_cast<double>(chain), k, at(start), at(end), active, origin.code, origin.contract,
                     m.code, m.contract, r.code, r.contract, r.plant, r.salary, kPosts[r.post].code, m.salary, who,
                     auditTime, A});
          char reso[16];
          // Uses encaNo + 1 because the counter is only advanced inside the row below, so R-1-0001
          // belongs to RMT_ENCA 1. The text must fit the 10 characters of COD_RESO.
          std::snprintf(reso, sizeof reso, "R-%d-%04d", company, encaNo + 1);
          const TDbValue N = "N", S = "S";
          // The first link is type E and the later ones C. SEC_CADE holds the chain number, which
          // joins this row to its chain in NM_CENCA. The values follow the long column list of
          // encar one for one.
          encar.Add({company, k == 1 ? "E" : "C", 100.0, m.contract, m.code, kPosts[m.post].code, m.salary, 0.0, 0.0,
                     0.0, m.plant, "E1", r.code, r.contract, kPosts[r.post].code, r.salary, 0.0, 0.0, 0.0, r.plant,
                     "E1", at(start), at(end), "A", active, who, auditTime, A, at(start), at(end), "S", "EC01",
                     "EC01", "EC01", "EC01", "EP01", "EP01", N, N, N, S, ++encaNo, null, N, N,
                     static_cast<double>(chain), at(start), 0.0, kPosts[r.post].code, at(start - 5), reso,
                     at(start - 1), reso, null, null});
          // Earlier assignments of the member, finished before this chain.
          for (int h = 0, n = rnd.Below(3); h < n; ++h) {
            // Below(k) picks a member placed earlier in the chain, so nobody replaces themselves.
            const Employee& prev = members[static_cast<size_t>(rnd.Below(k))];
            // The first earlier assignment runs from 620 to 560 days before the chain starts and
            // the second from 740 to 680, so they overlap neither each other nor the chain.
            double hs = start - 500 - 120.0 * (h + 1);
            char hreso[16];
            std::snprintf(hreso, sizeof hreso, "H-%d-%04d", company, hencNo + 1);
            // Here the replaced person's code and contract come before the member's, the reverse
            // of NM_ENCAR. SEC_CADE is null because these rows belong to no chain.
            henca.Add({company, ++hencNo, m.plant, at(hs), at(hs + 60), null, "E", prev.code, prev.contract, m.code,
                       m.contract, kPosts[m.post].code, kPosts[prev.post].code, prev.plant, hreso, at(hs - 3), who,
                       auditTime, A});
          }
        }
      }
    }
    conn.Commit();
  } catch (...) {
    // Any failure, a wrong value count included, undoes all rows and passes the error on, so the
    // database is left as empty as it was.
    conn.Rollback();
    throw;
  }
}

}  // namespace suite
