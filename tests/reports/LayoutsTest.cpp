// The two report layouts as the modules load them: every band and object
// with its place, font, frame, alignment, format and text, one line each.
// A caption, a frame or a display format that changes shows up here before
// anybody reads a printed page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"

using namespace report;

namespace {

// A length to two decimals (font sizes are in points: a height of -13
// layout units is 9.75 points), without trailing zeros.
std::string Num(double v) {
  char buf[32];
  // Rounded first and then printed with two digits, so 151.181 gives "151.18". The longest length
  // in the expected lists, 1268.00, fits the buffer easily.
  std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100) / 100);
  // Two decimals are always printed, so the zero loop stops at the point at the latest: 120.00
  // becomes "120." and then "120", while 9.75 stays as it is. The zeros of the whole part lie
  // before the point and are not touched.
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.001 rounds to minus zero and comes out as "-0"; it is written as a
  // plain 0 so that both compare equal.
  return s == "-0" ? "0" : s;
}

// Left, top, width and height, so "280,76 200x36" runs from 280,76 to 480,112. All four pass
// through Num, which keeps differences beyond two decimals out of the comparison.
std::string Place(const TfrxComponent& c) {
  return Num(c.Left) + "," + Num(c.Top) + " " + Num(c.Width) + "x" + Num(c.Height);
}

// Lists the framed sides in a fixed order, so left and right alone give " frame=LR". With no side
// set the result is empty and adds nothing to the line.
std::string FrameOf(const TfrxView& v) {
  std::string f;
  // The first element spells out std::pair to give the list its type; the others are converted to
  // it.
  for (auto [bit, letter] : {std::pair{ftLeft, 'L'}, {ftRight, 'R'}, {ftTop, 'T'}, {ftBottom, 'B'}})
    if (v.Frame.Typ & bit) f += letter;
  return f.empty() ? "" : " frame=" + f;
}

// Writes only the options that are set, each with a leading blank so that callers can append the
// result as it is. A line without stretch, shift or hidden therefore says that the object has none
// of the modes tested here.
std::string ViewOptions(const TfrxView& v) {
  std::string s = FrameOf(v);
  if (v.StretchMode == TfrxStretchMode::smMaxHeight) s += " stretch=max";
  if (v.StretchMode == TfrxStretchMode::smActualHeight) s += " stretch=actual";
  if (v.ShiftMode == TfrxShiftMode::smWhenOverlapped) s += " shift=overlap";
  if (v.ShiftMode == TfrxShiftMode::smAlways) s += " shift=always";
  if (!v.Visible) s += " hidden";
  return s;
}

// Turns one object into one line. The casts are tried in turn and the first that fits returns, so
// a new kind of object needs a branch ahead of the fallback at the end. The wording and order of
// the parts are repeated in the expected lists below, so a change here has to be made there too.
std::string Describe(const TfrxComponent& c) {
  if (auto* m = dynamic_cast<const TfrxMemoView*>(&c)) {
    // A system memo passes the memo cast as well, so the two are told apart here, by the first
    // word only. The stored font height is negative and in units of 1/96 inch: -11 gives 11 * 72 /
    // 96 = 8.25pt. The arithmetic must keep fractions; in whole numbers the result would be 8.
    std::string s = (dynamic_cast<const TfrxSysMemoView*>(&c) ? "sysmemo " : "memo ") + c.Name + " " + Place(c) +
                    " " + Num(-m->Font.Height * 72 / 96) + "pt";
    // Arial goes unmentioned, so an expected line without a font name stands for Arial.
    if (m->Font.Name != "Arial") s += " " + m->Font.Name;
    if (m->Font.Style & fsBold) s += " bold";
    if (m->Font.Style & fsItalic) s += " italic";
    // Left and top alignment print nothing; a memo line with no alignment word has both.
    if (m->HAlign == TfrxHAlign::haRight) s += " right";
    if (m->HAlign == TfrxHAlign::haCenter) s += " center";
    if (m->VAlign == TfrxVAlign::vaCenter) s += " vcenter";
    if (m->VAlign == TfrxVAlign::vaBottom) s += " bottom";
    s += ViewOptions(*m);
    // The format string goes in as stored, so one changed # or comma breaks the match. Formats of
    // other kinds are not written.
    if (m->DisplayFormat.Kind == TfrxFormatKind::fkNumeric) s += " numeric=" + m->DisplayFormat.FormatStr;
    // The quotes make an empty text visible as "" and show trailing blanks, as in "FECHA INICIAL
    // ". Quotes inside the text are not escaped, since the line is only compared and never parsed.
    return s + " \"" + m->Text + "\"";
  }
  if (auto* p = dynamic_cast<const TfrxPictureView*>(&c)) {
    // The data set and field stand where a memo has its text, so a picture bound to another field
    // changes the line.
    std::string s = "picture " + c.Name + " " + Place(c) + " " + p->DataSetName + "." + p->DataField;
    if (p->Center) s += " center";
    if (p->Transparent) s += " transparent";
    if (p->HighQuality) s += " highquality";
    return s + ViewOptions(*p);
  }
  if (auto* l = dynamic_cast<const TfrxLineView*>(&c)) return "line " + c.Name + " " + Place(c) + ViewOptions(*l);
  if (auto* sh = dynamic_cast<const TfrxShapeView*>(&c)) return "shape " + c.Name + " " + Place(c) + ViewOptions(*sh);
  if (auto* b = dynamic_cast<const TfrxBand*>(&c)) {
    // A band is described by its height alone; its left, top and width are left out.
    std::string s = "band " + c.Name + " h" + Num(c.Height);
    // Group headers and data bands are recognised by class, because the condition and the data set
    // are members of those classes and not of TfrxBand.
    if (auto* g = dynamic_cast<const TfrxGroupHeader*>(b)) {
      s += " group " + g->Condition;
      if (g->ReprintOnNewPage) s += " reprint";
    }
    if (auto* d = dynamic_cast<const TfrxDataBand*>(b)) {
      // A data band of any kind other than MasterData is written as detail.
      s += std::string(b->Kind() == TfrxBandKind::MasterData ? " master " : " detail ") + d->DataSetName;
      if (d->PrintIfDetailEmpty) s += " ifdetailempty";
    }
    // Indexed by the numeric value of the band kind, so the entries must follow the order of
    // TfrxBandKind and cover each value. The three empty ones belong to the group header, master
    // and detail bands, which are already named above.
    const char* kinds[] = {"page header", "page footer", "summary", "", "group footer", "", ""};
    // Tests the first character: an empty entry holds only its terminator, so no stray blank is
    // added for it.
    if (*kinds[static_cast<int>(b->Kind())]) s += std::string(" ") + kinds[static_cast<int>(b->Kind())];
    if (b->Stretched) s += " stretched";
    if (b->StartNewPage) s += " newpage";
    if (b->PrintChildIfInvisible) s += " childifinvisible";
    // The name of the script handler is part of the line, so a band that loses or renames its
    // handler fails the comparison although it looks the same.
    if (!c.OnBeforePrint.empty()) s += " before=" + c.OnBeforePrint;
    return s;
  }
  // An object that fits no branch still leaves a line, so it breaks the comparison instead of
  // dropping out unseen.
  return "? " + c.Name;
}

// Writes the report line, then each page, its bands and their objects in stored order, so a moved
// object changes the result as much as an altered one. The two blanks before an object show that
// it belongs to the band above it.
std::vector<std::string> Describe(const TfrxReport& r) {
  std::vector<std::string> out = {"report " + r.ReportOptions.Name + " " + r.Version + " " + r.ScriptLanguage};
  for (const auto& page : r.Pages()) {
    auto* p = dynamic_cast<const TfrxReportPage*>(page.get());
    // A page of another class is skipped with all it holds.
    if (!p) continue;
    out.push_back("page " + p->Name + " paper " + std::to_string(p->PaperSize) + " " + Num(p->PaperWidth) + "x" +
                  Num(p->PaperHeight) +
                  (p->Orientation == TPrinterOrientation::poLandscape ? " landscape" : " portrait") + " margins " +
                  Num(p->LeftMargin) + " " + Num(p->TopMargin) + " " + Num(p->RightMargin) + " " +
                  Num(p->BottomMargin));
    for (const auto& band : p->Objects()) {
      out.push_back(Describe(*band));
      // Goes one level below the band; objects nested deeper would not be listed.
      for (const auto& o : band->Objects()) out.push_back("  " + Describe(*o));
    }
  }
  return out;
}

}  // namespace

// Building the module is enough to load its layout. The test opens no query and runs no report, so
// bracketed expressions are compared as text and not as values.
TEST(Layouts, ChainReportIsTheStoredLayout) {
  TDtmNmTobrel m(nullptr);
  // Adjacent literals without a comma between them form one entry, so the NIT memo takes two
  // source lines but is one line of the list. The framed titles in GroupHeader1 and the cells in
  // MasterData1 share left and width; the last pair starts at 1216, is 52 wide and ends at 1268,
  // the length of Line1 in the footer. A column that moves has to move in both bands.
  const std::vector<std::string> expected = {
      "report frxRNmTobrel 5.6.1 PascalScript",
      "page Page1 paper 5 355.6x215.9 landscape margins 10 10 10 10",
      "band PageHeader1 h108 page header stretched",
      "  picture Picture1 0,0 151.18x94.49 QryGnEmpre.BMP_REPO center",
      "  memo QryGnEmpreNOM_EMPR 151.18,11.34 489.54x34.9 9.75pt bold stretch=max \"[QryGnEmpre.\"NOM_EMPR\"]\"",
      "  memo QryGnEmpreNIT_EMPR 415.75,48.24 188.98x15.12 8.25pt bold shift=overlap \"NIT:"
      " [QryGnEmpre.\"NIT_EMPR\"]\"",
      "  memo Memo1 151.18,63.24 453.54x15.12 8.25pt bold stretch=max shift=overlap \"Nómina - Reporte"
      " cadena de encargos\"",
      "  memo Memo2 151.18,78.35 453.54x15.12 8.25pt bold stretch=max shift=overlap \"Reporte cadena de encargos\"",
      "  sysmemo SysMemo1 642.52,30.24 98.27x15.12 6pt bold vcenter \"Página: [PAGE#]\"",
      "  sysmemo SysMemo2 642.52,45.35 98.27x15.12 6pt bold vcenter \"Fecha: [DATE]\"",
      "  sysmemo SysMemo3 642.52,60.47 98.27x15.12 6pt bold vcenter \"Hora: [TIME]\"",
      "  shape Shape1 0,96 80x12 hidden",
      "band GroupHeader1 h112 group QryNmCenca.\"SEC_CADE\" newpage before=GroupHeader1OnBeforePrint",
      "  memo QryNmCencaCOD_EMPL 0,0 172x16 8.25pt \"SECUENCIAL DE CADENA\"",
      "  memo QryNmCencaSEC_CADE 172,0 256x16 8.25pt \"[QryNmCenca.\"SEC_CADE\"]\"",
      "  memo Memo7 0,16 172x16 8.25pt \"CABEZA DEL ENCARGO\"",
      "  memo Memo8 0,40 120x16 8.25pt \"IDENTIFICACIÓN\"",
      "  memo Memo9 120,40 200x16 8.25pt \"APELLIDOS\"",
      "  memo Memo10 320,40 200x16 8.25pt \"NOMBRES\"",
      "  memo Memo11 520,40 250x16 8.25pt \"CARGO TITULAR\"",
      "  memo Memo12 770,40 250x16 8.25pt \"REGIONAL\"",
      "  memo Memo13 1020,40 250x16 8.25pt \"DEPENDENCIA\"",
      "  memo QryCabNmCencaCOD_EMOC 0,56 120x16 8.25pt numeric=###,###,###,### \"[QryCabNmCenca.\"COD_EMOC\"]\"",
      "  memo QryCabNmCencaDtfApeEmplOrig 120,56 200x16 8.25pt \"[QryCabNmCenca.\"DtfApeEmplOrig\"]\"",
      "  memo QryCabNmCencaDtfNmbEmplOrig 320,56 200x16 8.25pt \"[QryCabNmCenca.\"DtfNmbEmplOrig\"]\"",
      "  memo QryNmContrnom_carg 520,56 250x16 8.25pt \"[QryNmContr.\"nom_carg\"]\"",
      "  memo QryNmContrDtfNmbRegional 770,56 250x16 8.25pt \"[QryNmContr.\"DtfNmbRegional\"]\"",
      "  memo QryNmContrDtfNmbDependencia 1020,56 250x16 8.25pt \"[QryNmContr.\"DtfNmbDependencia\"]\"",
      "  memo Memo14 0,76 24x36 6.75pt frame=LRTB \"ID\"",
      "  memo Memo15 24,76 44x36 6.75pt frame=LRTB \"CÓDIGO\"",
      "  memo Memo16 68,76 132x36 6.75pt center frame=LRTB \"REGIONAL\"",
      "  memo Memo17 200,76 80x36 6.75pt frame=LRTB \"IDENTIFICACIÓN\"",
      "  memo Memo18 280,76 200x36 6.75pt center frame=LRTB \"APELLIDOS Y NOMBRES\"",
      "  memo Memo19 480,76 200x36 6.75pt center frame=LRTB \"DEPENDENCIA\"",
      "  memo Memo20 680,76 200x36 6.75pt center frame=LRTB \"DENOMINACIÓN DEL CARGO\"",
      "  memo Memo21 880,76 48x36 6.75pt center frame=LRTB \"CARGO\"",
      "  memo Memo22 928,76 48x36 6.75pt center frame=LRTB \"GRADO\"",
      "  memo Memo23 976,76 92x36 6.75pt center frame=LRTB \"SUELDO BÁSICO\"",
      "  memo Memo24 1068,76 80x36 6.75pt center frame=LRTB \"FECHA RESOLUCIÓN DE ENCARGO\"",
      "  memo Memo25 1148,76 68x36 6.75pt center frame=LRTB \"NUMERO RESOLUCIÓN ENCARGO\"",
      "  memo Memo26 1216,76 52x36 6.75pt center frame=LRTB \"FECHA DE POSESIÓN\"",
      "band MasterData1 h12 master QryNmCenca before=MasterData1OnBeforePrint",
      "  memo QryNmCencaRMT_PLAR 0,0 24x12 6.75pt frame=LR \"[QryNmCenca.\"RMT_PLAR\"]\"",
      "  memo QryNmContr2cod_niv1 24,0 44x12 6.75pt frame=LR \"[QryNmContr2.\"cod_niv1\"]\"",
      "  memo QryNmContr2DtfNmbRegional 68,0 132x12 6.75pt frame=LR \"[QryNmContr2.\"DtfNmbRegional\"]\"",
      "  memo QryNmCencaCOD_EMPL1 200,0 80x12 6.75pt right frame=LR numeric=###,###,###,###"
      " \"[QryNmCenca.\"COD_EMPL\"]\"",
      "  memo QryNmCencaDtfApeEmpleado 280,0 200x12 6.75pt frame=LR \"[QryNmCenca.\"DtfApeEmpleado\"]"
      " [QryNmCenca.\"DtfNmbEmpleado\"]\"",
      "  memo QryNmContr2DtfNmbDependencia 480,0 200x12 6.75pt frame=LR \"[QryNmContr2.\"DtfNmbDependencia\"]\"",
      "  memo QryNmContr2nom_carg 680,0 200x12 6.75pt frame=LR \"[QryNmContr2.\"nom_carg\"]\"",
      "  memo QryNmEncarCOD_CARR 880,0 48x12 6.75pt frame=LR \"[QryNmEncar.\"COD_CARR\"]\"",
      "  memo QryNmEncargra_carg 928,0 48x12 6.75pt frame=LR \"[QryNmEncar.\"gra_carg\"]\"",
      "  memo QryNmCencaSUE_BASR 976,0 92x12 6.75pt frame=LR \"[QryNmCenca.\"SUE_BASR\"]\"",
      "  memo QryNmEncarFEC_RESO 1068,0 80x12 6.75pt frame=LR \"[QryNmEncar.\"FEC_RESO\"]\"",
      "  memo QryNmEncarCOD_RESO 1148,0 68x12 6.75pt frame=LR \"[QryNmEncar.\"COD_RESO\"]\"",
      "  memo QryNmEncarFEC_POSE 1216,0 52x12 6.75pt frame=LR \"[QryNmEncar.\"FEC_POSE\"]\"",
      "band GroupFooter1 h0 group footer",
      "  line Line1 0,0 1268x0",
      "band PageFooter1 h15.12 page footer",
      "  memo Memo3 0,0 151.18x15.12 8.25pt right \"ZenvaR: [gStNomProg]\"",
      "  memo Memo4 226.77,0 188.98x15.12 8.25pt \"Usuario: [gStCodUsua]\"",
      "  memo Memo5 415.75,0 188.98x15.12 8.25pt \"Zenvar by Quorvel\"",
      "  memo Memo6 604.72,0 136.06x15.12 8.25pt italic \"Ferrowind\"",
  };
  // Equal only if the count, the order and each line match, so an added object fails just as an
  // altered one does.
  EXPECT_EQ(Describe(*m.frxRNmTobrel), expected);
}

TEST(Layouts, EmployeeReportIsTheStoredLayout) {
  TDtmReporte r(nullptr);
  // MasterData1 has height 0 and holds no object, so the printed rows come from DetailData1. Its
  // cells share left and width with the titles at top 48 in GroupHeader1, up to the last at 1152,
  // which is 116 wide and ends at 1268. The total in the summary refers to MasterData1 by name, so
  // renaming that band means changing the text of Memo25 as well.
  const std::vector<std::string> expected = {
      "report frxRCadeEmpl 5.6.1 PascalScript",
      "page Page1 paper 5 355.6x215.9 landscape margins 10 10 10 10",
      "band PageHeader1 h112 page header stretched",
      "  picture Picture1 0,0 151.18x94.49 QryGnEmpre.BMP_REPO center",
      "  memo QryGnEmpreNOM_EMPR 151.18,11.34 489.54x34.9 10pt bold stretch=max \"[QryGnEmpre.\"NOM_EMPR\"]\"",
      "  memo QryGnEmpreNIT_EMPR 415.75,48.24 188.98x15.12 8pt bold shift=overlap \"NIT: [QryGnEmpre.\"NIT_EMPR\"]\"",
      "  memo Memo1 151.18,63.24 453.54x15.12 8pt bold stretch=max shift=overlap \"Nómina - Empleado\"",
      "  memo Memo2 151.18,78.35 453.54x15.12 8pt bold stretch=max shift=overlap \"Reporte Empleado\"",
      "  sysmemo SysMemo1 642.52,30.24 98.27x15.12 6pt bold vcenter \"Página: [PAGE#]\"",
      "  sysmemo SysMemo2 642.52,45.35 98.27x15.12 6pt bold vcenter \"Fecha: [DATE]\"",
      "  sysmemo SysMemo3 642.52,60.47 98.27x15.12 6pt bold vcenter \"Hora: [TIME]\"",
      "band GroupHeader1 h80 group CdsNmEncar.\"COD_EMPL\" childifinvisible before=GroupHeader1OnBeforePrint",
      "  memo Memo8 0,0 96x16 8pt \"IDENTIFICACIÓN\"",
      "  memo CdsNmEncarCOD_EMPL 96,0 136x16 8pt bold numeric=###,###,###,### \"[CdsNmEncar.\"COD_EMPL\"]\"",
      "  memo Memo9 244,0 80x16 8pt \"NOMBRES\"",
      "  memo CdsNmEncarNOM_EMPL 324,0 256x16 8pt bold \"[CdsNmEncar.\"NOM_EMPL\"]\"",
      "  memo Memo10 580,0 80x16 8pt \"APELLIDOS\"",
      "  memo CdsNmEncarAPE_EMPL 660,0 320x16 8pt bold \"[CdsNmEncar.\"APE_EMPL\"]\"",
      "  memo Memo11 0,16 96x16 8pt \"CARGO\"",
      "  memo CdsNmEncarNOM_CARG 96,16 884x16 8pt bold \"[CdsNmEncar.\"NOM_CARG\"] [CdsNmEncar.\"COD_CARG\"]\"",
      "  memo Memo7 0,48 72x32 8pt bold \"Secuencial\"",
      "  memo Memo13 72,48 80x32 8pt bold \"ID PLANTA\"",
      "  memo Memo14 152,48 104x32 8pt bold \"FECHA INICIAL \"",
      "  memo Memo15 256,48 104x32 8pt bold \"FECHA FINAL\"",
      "  memo Memo16 360,48 76x32 8pt bold \"SECUENCIAL CADENA\"",
      "  memo Memo17 436,48 60x32 8pt bold \"TIPO DE ENCARGO\"",
      "  memo Memo18 496,48 112x32 8pt bold \"CODIGO EMPLEADO A REEMPLAZAR\"",
      "  memo Memo19 608,48 140x32 8pt bold \"NOMBRES\"",
      "  memo Memo20 748,48 140x32 8pt bold \"APELLIDOS\"",
      "  memo Memo21 888,48 136x32 8pt bold \"CARGO DEL EMPLEADO REEMPLAZAR\"",
      "  memo Memo22 1024,48 64x32 8pt bold \"ID_PLANTA\"",
      "  memo Memo23 1088,48 64x32 8pt bold \"NRO RES POSESION\"",
      "  memo Memo24 1152,48 116x32 8pt bold \"FECHA RESOLUCION POSESION\"",
      "band MasterData1 h0 master CdsNmEncar ifdetailempty childifinvisible",
      "band DetailData1 h16 detail CdsDetalle before=DetailData1OnBeforePrint",
      "  memo Memo12 0,0 72x16 8pt \"\"",
      "  memo CdsDetalleRMT_PLAN 72,0 80x16 8pt \"[CdsDetalle.\"RMT_PLAN\"]\"",
      "  memo CdsDetalleFEC_INIC 152,0 104x16 8pt \"[CdsDetalle.\"FEC_INIC\"]\"",
      "  memo CdsDetalleFEC_FINA 256,0 104x16 8pt \"[CdsDetalle.\"FEC_FINA\"]\"",
      "  memo CdsDetalleSEC_CADE 360,0 76x16 8pt \"[CdsDetalle.\"SEC_CADE\"]\"",
      "  memo CdsDetalleTIP_ENCA 436,0 60x16 8pt \"[CdsDetalle.\"TIP_ENCA\"]\"",
      "  memo CdsDetalleCOD_EMRE 496,0 112x16 8pt \"[CdsDetalle.\"COD_EMRE\"]\"",
      "  memo CdsDetalleNOM_EMPL 608,0 140x16 8pt \"[CdsDetalle.\"NOM_EMPL\"]\"",
      "  memo CdsDetalleAPE_EMPL 748,0 140x16 8pt \"[CdsDetalle.\"APE_EMPL\"]\"",
      "  memo CdsDetalleCOD_CARR 888,0 136x16 8pt \"[CdsDetalle.\"COD_CARR\"]\"",
      "  memo CdsDetalleRMT_PLAR 1024,0 64x16 8pt \"[CdsDetalle.\"RMT_PLAR\"]\"",
      "  memo CdsDetalleCOD_RESO 1088,0 64x16 8pt \"[CdsDetalle.\"COD_RESO\"]\"",
      "  memo CdsDetalleFEC_RESO 1152,0 116x16 8pt \"[CdsDetalle.\"FEC_RESO\"]\"",
      "band GroupFooter1 h16 group footer",
      "  memo Memo26 0,0 80x16 10pt \"\"",
      "band ReportSummary1 h20 summary",
      "  memo Memo25 0,0 1268x16 10pt bold right \"TOTAL DE ENCARGOS [COUNT(MasterData1,0)]\"",
      "band PageFooter1 h15.12 page footer",
      "  memo Memo3 0,0 151.18x15.12 8pt right \"ZenvaR: [gStNomProg]\"",
      "  memo Memo4 226.77,0 188.98x15.12 8pt \"Usuario: [gStCodUsua]\"",
      "  memo Memo5 415.75,0 188.98x15.12 8pt \"Zenvar by Quorvel\"",
      "  memo Memo6 604.72,0 136.06x15.12 8pt italic \"Ferrowind\"",
  };
  EXPECT_EQ(Describe(*r.frxRCadeEmpl), expected);
}
