// The window's start-up as the program runs it: the window built and shown, then started in a
// folder (its default.mch read, the font it names loaded, the texts of the last run restored).
// Two folders, made by bench/startup.sh: one whose default.mch names a large single-line font
// (STYLOR_BENCH_LARGE_FONT_FOLDER) and one with only the shipped BasicFont.fnt
// (STYLOR_BENCH_SHIPPED_FONT_FOLDER). With the large font it must stay under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <cstdlib>

#include "ui/qt/engrave_form.h"

namespace stylor {
namespace {

// Never destroyed: at exit Qt's own statics may be gone before it.
void NeedApplication() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "window_start_bench";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    QCoreApplication::setOrganizationName("Stylor");
    QCoreApplication::setApplicationName("Stylor");
    return made;
  }();
  (void)app;
}

void StartIn(benchmark::State& state, const char* folderVariable) {
  const char* folder = std::getenv(folderVariable);
  if (folder == nullptr) {
    state.SkipWithError("the folder is not set: run bench/startup.sh");
    return;
  }
  NeedApplication();
  for (auto _ : state) {
    TEngraveForm form;
    form.show();
    form.Start(QString::fromLocal8Bit(folder));
    QCoreApplication::processEvents();
  }
}

void BM_StartWithLargeFont(benchmark::State& state) {
  StartIn(state, "STYLOR_BENCH_LARGE_FONT_FOLDER");
}
BENCHMARK(BM_StartWithLargeFont)->Unit(benchmark::kMillisecond);

void BM_StartWithShippedFont(benchmark::State& state) {
  StartIn(state, "STYLOR_BENCH_SHIPPED_FONT_FOLDER");
}
BENCHMARK(BM_StartWithShippedFont)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stylor
