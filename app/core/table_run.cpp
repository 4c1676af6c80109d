/*
 * Carries out one table run from start to summary. The source drives it: while producing, it calls
 * back into a receiver, which passes values to the ports and progress to the run's clock.
 */
#include "table_run_clock.h"
#include "value_source.h"

namespace bz {
namespace {

class table_receiver final : public value_receiver {
 public:
  table_receiver(const run_ports& ports, table_run_clock& clock) : ports_(ports), clock_(clock) {}

  bool stop_requested() override { return ports_.stop != nullptr && ports_.stop->stop_requested(); }

  void value(int32_t n, const std::string& num_text, const std::string& den_text) override {
    if (ports_.values != nullptr) ports_.values->reported_value(n, num_text, den_text);
    for (const std::string& line : index_block(n, num_text, den_text)) ports_.report.append_line(line);
  }

  void index_done(int32_t n) override { clock_.progress(n); }

  void computing(int32_t done, int32_t total, int32_t working_at) override {
    clock_.computing(done, total, working_at);
  }

  long double seconds() override { return clock_.seconds(); }

 private:
  // Both references must outlive the receiver; in run_table they do, as the clock is declared
  // before it.
  const run_ports& ports_;
  table_run_clock& clock_;
};

}  // namespace

run_result run_table(const source_factory& make_source, const run_ports& ports) {
  table_run_clock clock(ports);
  ports.report.clear();
  // Made after the clock has started, so the time spent here counts toward the run.
  const std::unique_ptr<value_source> source = make_source();
  table_receiver receiver(ports, clock);
  const bool complete = source->produce(receiver);
  // Must precede finish, which sends the total seconds as the closing elapsed call.
  ports.progress.run_ended();
  return clock.finish(source->counts(), !complete);
}

}  // namespace bz
