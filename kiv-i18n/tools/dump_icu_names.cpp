// One-off helper, not part of the build: prints a first draft of
// data/names/<lang>.tsv from ICU's CLDR display names. The checked-in files
// were drafted with it and then corrected by hand (short region forms, the
// names of withdrawn codes, the English rows the product fixes), so rerunning
// it does not reproduce them; diff before replacing anything.
//
//   g++ -std=c++20 tools/dump_icu_names.cpp $(pkg-config --cflags --libs icu-uc icu-i18n) -o
//   /tmp/dump /tmp/dump data <lang>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_list(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

const std::map<std::string, std::string> kSuccessor = {
    {"DD", "DE"}, {"SU", "RU"}, {"YU", "RS"}, {"ZR", "CD"}, {"BU", "MM"},
    {"HV", "BF"}, {"DY", "BJ"}, {"NH", "VU"}, {"RH", "ZW"}, {"TP", "TL"},
    {"YD", "YE"}, {"VD", "VN"}, {"FX", "FR"}, {"AN", "CW"}, {"CS", "RS"}};

}  // namespace

int main(int argc, char** argv) {
  std::string data = argv[1], lang = argv[2];
  icu::Locale ui(lang.c_str());
  UDisplayContext std_ctx[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_LENGTH_SHORT};
  UDisplayContext dia_ctx[] = {UDISPCTX_DIALECT_NAMES, UDISPCTX_LENGTH_FULL};
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::LocaleDisplayNames> short_names(
      icu::LocaleDisplayNames::createInstance(ui, std_ctx, 2));
  std::unique_ptr<icu::LocaleDisplayNames> dialect(
      icu::LocaleDisplayNames::createInstance(ui, dia_ctx, 2));
  std::unique_ptr<icu::LocaleDisplayNames> plain(icu::LocaleDisplayNames::createInstance(ui));

  icu::UnicodeString s;
  for (const auto& code : read_list(data + "/language_codes.txt")) {
    std::string c = code == "jw" ? "jv" : code;
    plain->languageDisplayName(c.c_str(), s);
    std::string name = utf8(s);
    if (name == c) std::cerr << "no language name: " << code << "\n";
    std::cout << "language\t" << code << "\t" << name << "\n";
  }
  for (const auto& code : read_list(data + "/region_codes.txt")) {
    std::string c = kSuccessor.count(code) ? kSuccessor.at(code) : code;
    if (code == "UK") {
      plain->regionDisplayName("GB", s);
    } else {
      short_names->regionDisplayName(c.c_str(), s);
    }
    std::string name = utf8(s);
    if (name == c) std::cerr << "no region name: " << code << "\n";
    std::cout << "region\t" << code << "\t" << name << "\n";
  }
  const char* dialect_tags[] = {"ar-001", "de-AT", "de-CH", "en-AU", "en-CA", "en-GB", "en-US",
                                "es-419", "es-ES", "es-MX", "fa-AF", "fr-CA", "fr-CH", "nl-BE",
                                "pt-BR",  "pt-PT", "ro-MD", "sr-ME", "sw-CD"};
  for (const char* tag : dialect_tags) {
    icu::Locale loc = icu::Locale::forLanguageTag(tag, st);
    dialect->localeDisplayName(loc, s);
    std::string d = utf8(s);
    plain->localeDisplayName(loc, s);
    std::string p = utf8(s);
    std::cout << (d == p ? "# same\t" : "override\t") << tag << "\t" << d << "\n";
  }
  for (const char* tag : {"yue-Hans", "yue-Hant", "zh-Hans", "zh-Hant"}) {
    icu::Locale loc = icu::Locale::forLanguageTag(tag, st);
    dialect->localeDisplayName(loc, s);
    std::cout << "override\t" << tag << "\t" << utf8(s) << "\n";
  }
  return U_FAILURE(st) ? 1 : 0;
}
