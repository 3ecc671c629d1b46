#pragma once
// Reads a crash report's files and packs them into its two ZIP archives on a
// worker thread, so that the summary window can be up while the dump is still
// being deflated. Sending waits for the archives; closing the window stops the
// packing and drops what it made.

#include <atomic>
#include <functional>

#include "crashreporter/files/file_group.h"
#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/core/disable_copy.h"
#include "system/memory/memory_buffer.h"
#include "system/strings/string_view.h"
#include "system/threads/thread.h"

namespace tsr {

struct ReportArchives {
  MemoryBuffer dump;  // the mini-dump
  MemoryBuffer logs;  // the listed files and the settings files
};

// The steps of packing, in the order they run; tests put in their own to hold
// packing back or to watch it.
struct ReportPackingSteps {
  std::function<FileGroup(ReportInputRecord, GenericArray<StringView>)> collect_logs;
  std::function<FileGroup(ReportInputRecord)> collect_dump;
  // Packs one group; stops early, with an empty result, once `cancel` is set.
  std::function<MemoryBuffer(FileGroup, const std::atomic<bool>* cancel)> build_zip;

  // CollectReportFiles, CollectDumpFile and BuildZipArchive.
  static ReportPackingSteps Default();
};

class ReportPacking : private CDisableCopyMove {
 public:
  explicit ReportPacking(ReportPackingSteps steps = ReportPackingSteps::Default());
  // Cancels packing still under way and waits for its thread.
  ~ReportPacking();

  // Copies the record and the file list and starts collecting and packing on a
  // worker thread; when no thread can be started, packs here before returning.
  // `first`, when given, runs on that thread before anything is collected: a
  // step of the flow that comes before the files and need not hold up the
  // caller. Files are collected in the order of the synchronous flow: the
  // listed files, the settings files, then the dump; their log lines are
  // written as they are collected, so the caller logs nothing more until Finish
  // or Cancel has returned. The ZIP writer reads each file's bytes while it
  // deflates them.
  void Start(const ReportInputRecord& record, const GenericArray<StringView>& file_list,
             std::function<void()> first = {});

  // Waits for both archives and hands them over. Empty archives when nothing
  // was started.
  ReportArchives Finish();

  // Stops packing: a first step still running runs to its end, the files
  // still being collected are collected to the end (so their log lines are
  // complete), deflating stops at its next look at the cancel flag, and
  // whatever was packed is freed. Returns once the worker is gone.
  void Cancel();

 private:
  class Worker : public CThread {
   public:
    explicit Worker(ReportPacking* owner) : owner_(owner) {}
    ~Worker() override { Join(); }
    void Run() override { owner_->Pack(); }

   private:
    ReportPacking* owner_;
  };

  // The worker's whole job.
  void Pack();
  MemoryBuffer BuildZip(FileGroup group);
  void Join();

  ReportPackingSteps steps_;
  std::function<void()> first_;
  ReportInputRecord record_;
  GenericArray<StringView> file_list_;
  ReportArchives archives_;
  std::atomic<bool> cancel_{false};
  Worker worker_{this};
  bool started_ = false;  // a worker thread runs or ran
};

// Reads the report's files and packs them into the two ZIP archives on the
// calling thread.
ReportArchives PackReportFiles(const ReportInputRecord& record,
                               const GenericArray<StringView>& file_list);

}  // namespace tsr
