#pragma once

#include <array>
#include <cstdint>

// The serial library's code tables for rates and line settings: fixed data,
// ready before anything runs.
struct CodeEntry {
  const char* name;
  std::int16_t code;
};

inline constexpr std::array<CodeEntry, 20> BaudTable{{
    {"50", 0},     {"75", 1},     {"110", 2},     {"134", 3},     {"150", 4},     {"300", 5},     {"600", 6},
    {"1200", 7},   {"1800", 8},   {"2400", 9},    {"4800", 10},   {"7200", 11},   {"9600", 12},   {"19200", 13},
    {"38400", 14}, {"57600", 15}, {"115200", 16}, {"230400", 17}, {"460800", 18}, {"921600", 19},
}};
inline constexpr std::array<CodeEntry, 5> ParityTable{
    {{"None", 0}, {"Even", 24}, {"Odd", 8}, {"Mark", 40}, {"Space", 56}}};
inline constexpr std::array<CodeEntry, 4> DataBitsTable{{{"5", 0}, {"6", 1}, {"7", 2}, {"8", 3}}};
inline constexpr std::array<CodeEntry, 2> StopBitsTable{{{"1", 0}, {"2", 4}}};

// A table name read as a decimal number (-1 for a name that is none).
constexpr std::int64_t NameAsNumber(const char* name) {
  std::int64_t v = 0;
  if (!name || !*name) return -1;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    v = v * 10 + (*c - '0');
  }
  return v;
}

// The BaudTable code of a rate in bits per second, or -1 when the table lacks it.
constexpr std::int16_t BaudToCode(std::int32_t baudrate) {
  for (const CodeEntry& e : BaudTable)
    if (NameAsNumber(e.name) == baudrate) return e.code;
  return -1;
}

// The rate of a BaudTable code, or 0 for a code outside the table.
constexpr std::int32_t CodeToBaud(int code) {
  for (const CodeEntry& e : BaudTable)
    if (e.code == code) return static_cast<std::int32_t>(NameAsNumber(e.name));
  return 0;
}
