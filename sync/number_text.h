#pragma once

// Numbers as the program's files, file names and command lines write them:
// '.' as the decimal point and no grouping of digits, whatever locale the
// process has. GTK sets the process's locale from the environment when its
// first message box opens; from then on printf, strtod and their kin write
// and read "0,25" where the maker's language puts a comma, while these never
// look at the locale (std::to_chars and std::from_chars). Every number in
// the choreography text, the studio's recovery and state files, screenshot
// names, the profile's CSV, the studio's value field and the options goes
// through this pair; what GTK shows stays in the maker's language.

#include <string>
#include <string_view>

enum class NumberNotation {
    Fixed,       // printf's "%.<precision>f": "20.160"
    Scientific,  // "%.<precision>e": "2.500e-01"
    General,     // "%.<precision>g": "0.25", "1e+20"
};

// `value` as printf writes it in the "C" locale in that notation with that
// many digits (after the point for Fixed and Scientific, significant ones for
// General; a negative precision means 6, as printf's default).
std::string formatNumber(double value, NumberNotation notation, int precision);

// The whole of `text` as a finite decimal number, as strtod reads one in the
// "C" locale: an optional sign, digits with an optional '.', an optional
// exponent ("-1.5e-3", "+2", ".5", "7."). False, with `value` untouched, for
// anything else: an empty text, white space, characters left over,
// hexadecimal, "inf" and "nan", and a number beyond double's range (too large,
// or too small to tell from zero).
bool parseNumber(std::string_view text, double& value);
