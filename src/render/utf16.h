// UTF-8, the form in which the program keeps every name and message, to and
// from UTF-16, the form of the Windows interfaces (the command line, the
// dialogs, the console, file names). Pure conversions, built everywhere.
#ifndef QMX_RENDER_UTF16_H_
#define QMX_RENDER_UTF16_H_

#include <string>

// Each malformed UTF-8 byte becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);

// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

#ifdef _WIN32
// The same for the wide strings of the Windows interfaces (UTF-16 there).
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const wchar_t* text);
#endif

#endif  // QMX_RENDER_UTF16_H_
