// Cost of feeding the backup tree: 10,000 item adds and 100,000 progress
// changes through the backup faces into the headless tree with the Qt
// adapter listening, against the same inserts and changes into a plain
// QStandardItemModel.

#include "backup/model/MyBackupFaceInfo.h"
#include "bench/BenchSupport.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QCoreApplication>
#include <QStandardItemModel>

#include <string>
#include <vector>

namespace {

// Times row inserts and percentage changes in the backup tree and in a plain QStandardItemModel.
// On the tree side a face is built with destination and path, given its values and applied by
// Update to the installed views, so a TViewsWithAdapter must be alive whenever faces are updated.
// Both sides use the same generated paths and item counts, and main pairs their results as ratios.
constexpr int Items = 10000;
constexpr int Progress = 100000;
const std::string Des = "/bench/dest";

std::vector<std::string> Paths() {
  std::vector<std::string> paths;
  for (int i = 0; i < Items; ++i)
    paths.push_back("/bench/src/file" + std::to_string(i));
  return paths;
}

// A tree with its adapter and one destination, installed as the views.
struct TViewsWithAdapter {
  // The adapter is attached before the destination is added, so that insert already passes through
  // it.
  TViewsWithAdapter() : Adapter(Views.VstBackup) {
    vm::TMyBackupFaceInfo::Install(&Views);
    vm::TDesItemAddLocalFace(Des).Update();
  }
  // Uninstalls before the members are destroyed, so the installed pointer does not outlive Views.
  ~TViewsWithAdapter() { vm::TMyBackupFaceInfo::Install(nullptr); }
  // Must stay declared before Adapter, which is built on Views.VstBackup and has to be destroyed
  // first.
  vm::TMyBackupFaceInfo Views;
  vm::TViewModelAdapter Adapter;
};

void AddItems(const std::vector<std::string> &paths) {
  vm::TVstBackupData values;
  values.IsFile = true;
  // Ten progress steps of one byte each move the percentage every time.
  values.ItemSize = Progress / Items;
  for (const auto &path : paths) {
    vm::TBackupItemAddFace face(Des, path);
    face.SetValues(values);
    face.Update();
  }
}

void BM_BackupTreeAddItems(benchmark::State &state) {
  const auto paths = Paths();
  for (auto _ : state) {
    // A new tree for each iteration, so the inserts always start from an empty destination;
    // building and destroying it is part of the measured time.
    TViewsWithAdapter views;
    AddItems(paths);
    // Row 0 at the top level is the one destination, so this reads the number of items under it.
    benchmark::DoNotOptimize(views.Adapter.rowCount(views.Adapter.index(0, 0)));
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_BackupTreeAddItems)->Unit(benchmark::kMillisecond);

void BM_StandardModelAddItems(benchmark::State &state) {
  const auto paths = Paths();
  for (auto _ : state) {
    QStandardItemModel model(0, 7);
    auto *des = new QStandardItem(QString::fromStdString(Des));
    // The model takes ownership of the destination item, and that item owns the rows appended to
    // it.
    model.appendRow(des);
    for (const auto &path : paths) {
      QList<QStandardItem *> row;
      row << new QStandardItem(QString::fromStdString(path)) << new QStandardItem("")
          << new QStandardItem("10 B") << new QStandardItem("") << new QStandardItem("")
          << new QStandardItem("0 %") << new QStandardItem("Incompleted ( 0 % )");
      des->appendRow(row);
    }
    benchmark::DoNotOptimize(des->rowCount());
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_StandardModelAddItems)->Unit(benchmark::kMillisecond);

void BM_BackupTreeProgress(benchmark::State &state) {
  const auto paths = Paths();
  TViewsWithAdapter views;
  AddItems(paths);
  for (auto _ : state) {
    // The index walks all paths ten times: item 3 is changed at i = 3, 10003 and so on up to
    // 90003, one byte each, ending at 10 of 10 bytes.
    for (int i = 0; i < Progress; ++i) {
      vm::TBackupItemSetAddCompletedSpaceFace face(Des, paths[i % Items]);
      face.SetAddCompletedSpace(1);
      face.Update();
    }
    // Puts every item back to nothing completed, untimed. Without this the next iteration would
    // add to items that are already full.
    state.PauseTiming();
    for (const auto &path : paths) {
      vm::TBackupItemSetSpaceInfoFace face(Des, path);
      face.SetSpaceInfo(1, Progress / Items, 0);
      face.Update();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Progress);
}
BENCHMARK(BM_BackupTreeProgress)->Unit(benchmark::kMillisecond);

void BM_StandardModelProgress(benchmark::State &state) {
  const auto paths = Paths();
  QStandardItemModel model(0, 7);
  auto *des = new QStandardItem(QString::fromStdString(Des));
  model.appendRow(des);
  std::vector<QStandardItem *> percentages;
  for (const auto &path : paths) {
    QList<QStandardItem *> row;
    row << new QStandardItem(QString::fromStdString(path));
    for (int column = 1; column < 7; ++column)
      row << new QStandardItem("");
    // Column 5 holds the percentage. The pointers stay valid because the model keeps the items,
    // and they spare the reference a lookup by path.
    percentages.push_back(row[5]);
    des->appendRow(row);
  }
  std::vector<int> done(Items, 0);
  for (auto _ : state) {
    for (int i = 0; i < Progress; ++i) {
      int &count = done[i % Items];
      ++count;
      // The first step of an item writes "10 %", the tenth "100 %".
      percentages[i % Items]->setText(QString::number(count * 10) + " %");
    }
    state.PauseTiming();
    std::fill(done.begin(), done.end(), 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Progress);
}
BENCHMARK(BM_StandardModelProgress)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  return vm::bench::RunWithRatios(argc, argv,
                                  {{"BM_BackupTreeAddItems", "BM_StandardModelAddItems"},
                                   {"BM_BackupTreeProgress", "BM_StandardModelProgress"}});
}
