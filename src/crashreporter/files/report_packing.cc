/*
 * Runs collection and compression as one job whose steps are replaceable functions, either on the
 * calling thread or on a worker owned by a ReportPacking. Start stores the inputs in members that
 * Pack reads, and Pack leaves its result in another. Finish and Cancel touch that result only
 * after Join, so it needs no lock.
 */
#include "crashreporter/files/report_packing.h"

#include <utility>

#include "crashreporter/files/report_files.h"
#include "crashreporter/files/zip_archive.h"
#include "system/threads/function_thread.h"

namespace tsr {
namespace {

// Collects the files in the synchronous flow's order, then packs the two groups
// side by side: they are independent, so the logs need not wait for the dump.
ReportArchives CollectAndPack(const ReportPackingSteps& steps, const ReportInputRecord& record,
                              const GenericArray<StringView>& file_list,
                              const std::atomic<bool>* cancel) {
  FileGroup logs = steps.collect_logs(record, file_list);
  FileGroup dump = steps.collect_dump(record);
  ReportArchives archives;
  // The move happens only when the thread runs this, so after a failed start the logs group is
  // still intact for the fallback below.
  FunctionThread logs_packer([&] { archives.logs = steps.build_zip(std::move(logs), cancel); });
  const bool beside = logs_packer.Start("ReportLogsZip", ThreadStartSettings{});
  archives.dump = steps.build_zip(std::move(dump), cancel);
  if (beside) {
    // The thread writes into the local archives, so it must end before they are returned.
    logs_packer.Join();
  } else {
    archives.logs = steps.build_zip(std::move(logs), cancel);
  }
  return archives;
}

}  // namespace

ReportPackingSteps ReportPackingSteps::Default() {
  ReportPackingSteps steps;
  steps.collect_logs = CollectReportFiles;
  steps.collect_dump = CollectDumpFile;
  steps.build_zip = [](FileGroup group, const std::atomic<bool>* cancel) {
    return BuildZipArchive(std::move(group), {.cancel = cancel});
  };
  return steps;
}

ReportPacking::ReportPacking(ReportPackingSteps steps) : steps_(std::move(steps)) {}

ReportPacking::~ReportPacking() {
  Cancel();
}

void ReportPacking::Start(const ReportInputRecord& record,
                          const GenericArray<StringView>& file_list, std::function<void()> first) {
  // An earlier run still reads the members replaced below; it is waited for, not canceled.
  Join();
  first_ = std::move(first);
  record_ = record;
  file_list_ = file_list;
  // Clears what an earlier Cancel left set, or this run would come back empty.
  cancel_.store(false);
  started_ = worker_.Start("ReportPacking", ThreadStartSettings{});
  if (!started_) Pack();
}

ReportArchives ReportPacking::Finish() {
  Join();
  return std::move(archives_);
}

void ReportPacking::Cancel() {
  // Set before joining, so that the wait is cut short.
  cancel_.store(true);
  Join();
  archives_ = ReportArchives();
}

void ReportPacking::Pack() {
  if (first_) first_();
  archives_ = CollectAndPack(steps_, record_, file_list_, &cancel_);
}

void ReportPacking::Join() {
  if (!started_) return;
  worker_.Join();
  started_ = false;
}

ReportArchives PackReportFiles(const ReportInputRecord& record,
                               const GenericArray<StringView>& file_list) {
  return CollectAndPack(ReportPackingSteps::Default(), record, file_list, nullptr);
}

}  // namespace tsr
