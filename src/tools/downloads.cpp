// The worker thread only fetches: it touches no editor state, and hands its results to the loop
// through the job it shares with it. Writing the cache and going on with the command happen on
// the loop's thread, in pollDownload.
#include "tools/downloads.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/http.h"
#include "state/globals.h"
#include "state/requests.h"
#include "tools/dictionary.h"

namespace {
struct DownloadJob {
    std::string what;
    std::vector<std::string> urls;
    std::function<void()> then;
    std::atomic<bool> cancel{false};
    std::atomic<size_t> received{0};
    std::atomic<bool> finished{false};
    std::atomic<long long> lastWakeMs{0};
    std::mutex mutex;
    std::vector<HttpResult> results;  // under `mutex`, one per address fetched
};
}  // namespace

// The job under way; the loop's thread alone holds this pointer.
static std::shared_ptr<DownloadJob> gJob;

static long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static void fetchAll(const std::shared_ptr<DownloadJob>& job) {
    size_t before = 0;
    for (const std::string& url : job->urls) {
        HttpLimits limits;
        limits.cancel = &job->cancel;
        limits.progress = [&job, before](size_t received) {
            job->received = before + received;
            // The message line follows the count a few times a second, no more.
            const long long now = nowMs();
            if (now - job->lastWakeMs.load() >= 250) {
                job->lastWakeMs = now;
                postWake();
            }
        };
        HttpResult got = httpGet(url, limits);
        before += got.body.size();
        const bool ok = got.ok();
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->results.push_back(std::move(got));
        }
        if (!ok || job->cancel) break;
    }
    job->finished = true;
    postWake();
}

bool startDownload(const std::string& what, const std::vector<std::string>& urls,
                   std::function<void()> then) {
    if (urls.empty()) return false;
    if (gJob) {
        gMessage = "A download is already running \u2014 Esc to cancel it";
        return true;
    }
    auto job = std::make_shared<DownloadJob>();
    job->what = what;
    job->urls = urls;
    job->then = std::move(then);
    gJob = job;
    startTimerThread([job] { fetchAll(job); });
    return true;
}

bool downloadRunning() {
    return gJob != nullptr;
}

static std::string megabytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string downloadProgressText() {
    if (!gJob) return "";
    return "Downloading " + gJob->what + "\u2026 " + megabytes(gJob->received.load()) +
           " \u2014 Esc to cancel";
}

void cancelDownload() {
    if (!gJob) return;
    gJob->cancel = true;
    gMessage = "Download of the " + gJob->what + " cancelled";
    gJob.reset();  // the worker keeps its own share until it ends
}

void pollDownload() {
    if (!gJob || !gJob->finished) return;
    const std::shared_ptr<DownloadJob> job = std::move(gJob);
    std::vector<HttpResult> results;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        results = std::move(job->results);
    }
    for (size_t k = 0; k < job->urls.size(); ++k) {
        if (k >= results.size() || !results[k].ok()) {
            const std::string why = k < results.size() ? results[k].error : "not fetched";
            gMessage = "Cannot download the " + job->what + " (" + job->urls[k] + "): " + why;
            return;
        }
        if (!makeDirs(cacheDir(), 0755)) {
            gMessage = "Cannot create " + cacheDir() + " for the " + job->what;
            return;
        }
        const std::string file = cachedDataPath(job->urls[k]);
        if (const SysStatus st = replaceFile(file, results[k].body); !st) {
            gMessage = "Cannot keep the " + job->what + " in " + file + ": " + st.reason;
            return;
        }
    }
    gMessage.clear();
    if (job->then) job->then();
}
