// Opening the Preferences dialog: the settings loaded and the dialog built and shown (run with
// QT_QPA_PLATFORM=offscreen where no display is at hand).

#include "preferences/Preferences.h"
#include "preferences/PreferencesDialog.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

void OpenPreferencesDialog(benchmark::State& state)
{
    QTemporaryDir config;
    shell::SettingsStore settings(config.path());
    for (auto _ : state) {
        gui::PreferencesDialog dialog(preferences::LoadPreferences(settings));
        dialog.show();
        QApplication::processEvents();
        dialog.close();
    }
}
BENCHMARK(OpenPreferencesDialog)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
