// Translating a shown text: an id whose table text takes two parameters, through our
// LocalizeText, against ICU's MessageFormat filling the same text's positional arguments. ICU
// gets its pattern compiled beforehand; ours looks the id up on every call.

#include <string>

#include <benchmark/benchmark.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "widgets/manager/localization_table.h"
#include "widgets/manager/localize_text.h"

namespace {

// These two strings fill the same slots in both benchmarks: LocalizeText receives them with a
// count of 2, and ICU as a two-element Formattable array. Because "12" stays a string, ICU inserts
// it as text and does no number formatting.
const char* const kParams[] = {"Anna", "12"};
const char16_t kExpected[] = u"Hello Anna, you have 12 points";

// Two parallel string arrays are filled in step, so the id and the text at one index belong
// together. There are 200 filler entries and then the greeting at index 200, which gives the
// lookup 201 ids to search among. The greeting is stored without the '#' that the benchmark puts
// in front of the id it asks for.
struct Table {
  Table() {
    runtime_class.RegisterVariables(nullptr, nullptr);
    tsr::RefPtr<tsr::BaseContainer> runtime = runtime_class.CreateContainer(tsr::ResourceName());
    auto* ids = runtime->GetWritableArray<tsr::VariableType::kStringArray>(
        tsr::StringTableRuntimeClass::ids_index);
    auto* texts = runtime->GetWritableArray<tsr::VariableType::kStringArray>(
        tsr::StringTableRuntimeClass::texts_index);
    for (int i = 0; i < 200; ++i) {
      ids->Push(tsr::DynStringBase(("menu_item_" + std::to_string(i)).c_str()));
      texts->Push(tsr::DynStringBase(("Menu item " + std::to_string(i)).c_str()));
    }
    ids->Push(tsr::DynStringBase("points_greeting"));
    texts->Push(tsr::DynStringBase("Hello %1, you have %2 points"));
    table.AddRuntimeTable(runtime.Get());
  }
  tsr::StringTableRuntimeClass runtime_class{"StringTableRuntime", nullptr};
  tsr::LocalizationTable table;
};

void BM_LocalizeText(benchmark::State& state) {
  // The library may call this function several times with growing iteration counts; the static
  // builds the table once, outside the timed loop.
  static Table table;
  tsr::UnicodeString out;
  tsr::LocalizeText(out, "#points_greeting", &table.table, kParams, 2);
  // One untimed call checks the result first. After SkipWithError the timed loop does not run, so
  // a wrong translation reports an error instead of a time.
  if (std::u16string(out.sv()) != kExpected) state.SkipWithError("unexpected translation");
  for (auto _ : state) {
    tsr::LocalizeText(out, "#points_greeting", &table.table, kParams, 2);
    benchmark::DoNotOptimize(out.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalizeText);

void BM_IcuMessageFormat(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU numbers its arguments from zero, so {0} and {1} stand where the table text has %1 and %2.
  icu::MessageFormat format(icu::UnicodeString(u"Hello {0}, you have {1} points"),
                            icu::Locale::getUS(), status);
  if (U_FAILURE(status)) {
    state.SkipWithError("the pattern does not compile");
    return;
  }
  icu::Formattable args[] = {icu::UnicodeString::fromUTF8(kParams[0]),
                             icu::UnicodeString::fromUTF8(kParams[1])};
  icu::UnicodeString out;
  icu::FieldPosition position;
  format.format(args, 2, out, position, status);
  if (out != icu::UnicodeString(kExpected)) state.SkipWithError("unexpected formatting");
  for (auto _ : state) {
    // MessageFormat::format appends to its output, so without this the string would grow by one
    // greeting per iteration.
    out.remove();
    // The arguments come in as UTF-8, as ours do.
    icu::Formattable call_args[] = {icu::UnicodeString::fromUTF8(kParams[0]),
                                    icu::UnicodeString::fromUTF8(kParams[1])};
    format.format(call_args, 2, out, position, status);
    benchmark::DoNotOptimize(out.getBuffer());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcuMessageFormat);

}  // namespace

BENCHMARK_MAIN();
