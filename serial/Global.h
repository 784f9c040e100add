#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The serial library's code tables for rates and line settings.
struct CodeEntry {
  QString name;
  std::int16_t code;
};

extern std::vector<CodeEntry> BaudTable;
extern std::vector<CodeEntry> ParityTable;
extern std::vector<CodeEntry> DataBitsTable;
extern std::vector<CodeEntry> StopBitsTable;

// Fills the four tables; only the first call does anything.
void InitCodeTables();

// The BaudTable code of a rate in bits per second, or -1 when the table lacks it.
std::int16_t BaudToCode(std::int32_t baudrate);

// The rate of a BaudTable code, or 0 for a code outside the table.
std::int32_t CodeToBaud(int code);
