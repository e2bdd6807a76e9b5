#pragma once
// A suite installation on this computer: the settings files the programs
// read by their Windows paths and the sample suite database, laid down
// through the runtime's drive mapping (see platform/rtl/Paths.h).
#include <string>
#include <vector>

namespace suite {

/// Where the installation keeps its pieces, as the programs write them.
inline constexpr const char* kTextosIni = "c:\\Zenvar\\Version\\textos.ini";
inline constexpr const char* kHelpIni = "c:\\Zenvar\\Version\\help.ini";
inline constexpr const char* kSuiteDatabase = "c:\\Zenvar\\Datos\\ZenvarSuite.db";
/// The payroll's work folder, where the employee report leaves its listing:
/// without it that report is not made.
inline constexpr const char* kNominaWork = "c:\\Zenvar\\Welm\\nm\\wrk";

/// Lays down what is missing: the two settings files, the sample SQLite
/// database (schema and sample data) and the payroll's work folder. What exists is left as it is, so a
/// second run changes nothing. Returns a line for each piece laid down.
std::vector<std::string> LayDownInstallation();

}  // namespace suite
