#pragma once
// The program's version, as "О программе" shows it and "velmo --version" prints it after the
// program's name (programTitle in the catalog of texts).

inline constexpr const char programVersion[] = "1.7";
