// Downloads of dictionaries and thesaurus files on a worker thread, so that a slow or silent
// server never stops the editor: the message line shows the progress, Esc cancels, and the
// command that needed the file goes on by itself once it is cached.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts fetching `urls` (addresses not cached yet; `what` names them in messages, such as
// "dictionary"). False, starting nothing, when `urls` is empty. Otherwise `then` runs on the
// loop's thread once every file is cached; a failure or a cancel says so instead. One download
// runs at a time: asking for another while one runs says so and starts nothing.
bool startDownload(const std::string& what, const std::vector<std::string>& urls,
                   std::function<void()> then);

bool downloadRunning();
// "Downloading dictionary… 1.2 MB — Esc to cancel".
std::string downloadProgressText();
// Esc: the editor is free of the download at once; the worker ends within about a second.
void cancelDownload();
// On each wake of the loop: finishes a download the worker has ended.
void pollDownload();
