#pragma once
// The country table of the profile pages: code, English name, French name.

namespace utils {
struct CountryRow {
    const char* code;    // ISO 3166-1 alpha-2, lower case (keeps the withdrawn an and cs)
    const char* english; // UTF-8, never translated
    const char* french;  // UTF-8, never translated
};

// The 240 countries ordered by code, closed by a row whose code is null.
extern const CountryRow COUNTRIES[];
} // namespace utils
