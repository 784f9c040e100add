/*
 * Turns a bit rate into its table code and back. Both lookups first run InitCodeTables, which
 * fills the tables once; code that reads a table directly must call it beforehand.
 */
#include "serial/Global.h"

std::vector<CodeEntry> BaudTable;
std::vector<CodeEntry> ParityTable;
std::vector<CodeEntry> DataBitsTable;
std::vector<CodeEntry> StopBitsTable;

static bool tablesFilled = false;

void InitCodeTables() {
  if (tablesFilled) return;
  tablesFilled = true;
  static const char* const rates[] = {"50",    "75",    "110",    "134",    "150",    "300",   "600",
                                      "1200",  "1800",  "2400",   "4800",   "7200",   "9600",  "19200",
                                      "38400", "57600", "115200", "230400", "460800", "921600"};
  // Codes follow list order: 50 gets 0, 9600 gets 12. A rate inserted midway would shift all later
  // codes.
  std::int16_t code = 0;
  for (const char* r : rates) BaudTable.push_back({QString::fromLatin1(r), code++});
  // Parity, data and stop codes occupy separate bits: Even, 8 and 1 add up to 24 + 3 + 0 = 27.
  ParityTable = {{"None", 0}, {"Even", 24}, {"Odd", 8}, {"Mark", 40}, {"Space", 56}};
  DataBitsTable = {{"5", 0}, {"6", 1}, {"7", 2}, {"8", 3}};
  StopBitsTable = {{"1", 0}, {"2", 4}};
}

std::int16_t BaudToCode(std::int32_t baudrate) {
  InitCodeTables();
  for (const CodeEntry& e : BaudTable)
    if (e.name.toLongLong() == baudrate) return e.code;
  // Not 0, which is the code of rate 50.
  return -1;
}

std::int32_t CodeToBaud(int code) {
  InitCodeTables();
  for (const CodeEntry& e : BaudTable)
    if (e.code == code) return e.name.toInt();
  return 0;
}
