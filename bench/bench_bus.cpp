// The bus view with a full bus of 247 stations, every setting read and one
// station's sensor type differing from the reference row: a live round's
// model updates (as the scheduler makes them: a row changed per reply and
// once more for its status) with the view's redraw of what changed, a full
// redraw of the visible table, and a sort by a column.

#include "app/busview/BusView.h"
#include "platform/FakePlatform.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bus::Cell;
using bus::Column;

constexpr int kStations = 247;

class NoLine final : public bus::BusLine {
 public:
  bool LineOpen() const override { return false; }
  void Exchange(const modbus::Request&, int, std::function<void(const modbus::Reply&)>) override {}
  void Cancel() override {}
};

Cell List(Field f, int index) { return Cell{ListItemText(f, index), std::nullopt, index, false}; }
Cell Number(double v) { return Cell{QString::number(v), v, -1, false}; }

struct Bus {
  FakePlatform fake;
  bus::BusTable table;
  NoLine line;
  bus::BusScheduler rounds{table, line, fake.timers, fake.ticks};
  std::unique_ptr<BusView> view;
  int round = 0;

  Bus() {
    std::vector<int> stations;
    for (int s = 1; s <= kStations; ++s) stations.push_back(s);
    view = std::make_unique<BusView>(table, rounds, fake.messages);
    view->SetStations(stations);
    for (int r = 0; r < kStations; ++r) {
      auto& c = table.RowAt(r).cells;
      const auto put = [&](Column col, Cell cell) { c[static_cast<std::size_t>(col)] = std::move(cell); };
      put(Column::Id, Number(40000 + r));
      put(Column::ModuleTemperature, Number(31.2));
      put(Column::Address, Number(r + 1));
      put(Column::Baud, List(Field::bt, 5));
      put(Column::Parity, List(Field::usart_PS, 0));
      put(Column::StopBits, List(Field::usart_stop, 0));
      for (int ch = 0; ch < 2; ++ch) {
        const int o = ch * 7;
        put(Column(int(Column::Ch1Enable) + o), List(Field::CH_Enable, 1));
        put(Column(int(Column::Ch1SensorType) + o), List(Field::Array_type, r == 5 && ch == 0 ? 2 : 1));
        put(Column(int(Column::Ch1Range) + o), List(Field::Meas_Range, 0));
        put(Column(int(Column::Ch1BValue) + o), Number(3950));
        put(Column(int(Column::Ch1LineLoss) + o), Number(0.12));
      }
      table.RowAt(r).status = bus::RowStatus::Ok;
    }
    view->ChooseReference(1);
    view->resize(1180, 700);
    view->show();
    view->View()->resizeColumnsToContents();
    QCoreApplication::processEvents();
  }

  // One round's readings for row `r`, as two replies and the station's end.
  void Refresh(int r) {
    auto& c = table.RowAt(r).cells;
    const double t = 25.0 + 0.01 * ((r + round) % 17);
    c[std::size_t(Column::Ch1Temperature)] = Number(t);
    c[std::size_t(Column::Ch2Temperature)] = Number(t - 3.5);
    const int station = table.RowAt(r).station;
    view->Model().RowChanged(station);
    c[std::size_t(Column::Ch1Resistance)] = Number(109.73 + t / 100);
    c[std::size_t(Column::Ch2Resistance)] = Number(10000 - t);
    view->Model().RowChanged(station);
    table.RowAt(r).lastRead = QDateTime::currentDateTime();
    view->Model().RowChanged(station);
  }
};

// Made once, and gone before the application object.
std::unique_ptr<Bus> theBus;
Bus& TheBus() {
  if (!theBus) theBus = std::make_unique<Bus>();
  return *theBus;
}

// A whole live round: every station's updates, then the view's redraw of what changed.
void BM_LiveRound(benchmark::State& state) {
  Bus& b = TheBus();
  for (auto _ : state) {
    ++b.round;
    for (int r = 0; r < kStations; ++r) b.Refresh(r);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_LiveRound)->Unit(benchmark::kMillisecond);

// One station's updates and the redraw that follows, as a round goes along (the worst case: a visible row).
void BM_OneStation(benchmark::State& state) {
  Bus& b = TheBus();
  int r = 0;
  for (auto _ : state) {
    ++b.round;
    b.Refresh(r);
    QCoreApplication::processEvents();
    r = (r + 1) % 20;
  }
}
BENCHMARK(BM_OneStation)->Unit(benchmark::kMicrosecond);

// Every visible cell painted again, differences and all.
void BM_FullRedraw(benchmark::State& state) {
  Bus& b = TheBus();
  for (auto _ : state) b.view->View()->viewport()->repaint();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// A click on a column's header: 247 rows sorted and the view redrawn.
void BM_Sort(benchmark::State& state) {
  Bus& b = TheBus();
  bool up = true;
  for (auto _ : state) {
    b.view->View()->sortByColumn(int(Column::Ch1Temperature), up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
    b.view->View()->viewport()->repaint();
  }
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theBus.reset();
  return 0;
}
