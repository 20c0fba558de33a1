#pragma once
// The program's version, as "О программе" shows it and "velmo --version" prints it.

inline constexpr const char programName[] = "Velmo Sound Tool";
inline constexpr const char programVersion[] = "1.7";
