// artgen: draws the app's art (frame folders, button images), synthesises its sounds and writes the
// scene layouts, contact sheets and a manifest of everything into the bundle folder.
//
//   artgen OUTPUT_DIR [--frames-only]
//   artgen --icons ICON_DIR     the app's icon for the desktop (kept out of the bundle: the app never reads it)
#include "Animations.h"
#include "FrameWriter.h"
#include "Icon.h"
#include "Images.h"
#include "LabAnimations.h"
#include "LabPainter.h"
#include "Painter.h"
#include "ScreenLayouts.h"
#include "Sounds.h"
#include "Stage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kJpegQuality = 78;
constexpr int kThumbWidth = 120;

// One frame folder of either room, with how to draw its frames.
struct FolderSpec {
    std::string name;
    int frames;
    int minimum;
    const FrameFolder* room = nullptr;
    const LabFolder* lab = nullptr;
};

// The frames a contact sheet shows of a folder: the first, the last and evenly spaced ones between.
std::vector<int> sheetFrames(int count, int shown)
{
    std::vector<int> v;
    for (int k = 0; k < shown; ++k) {
        int i = shown == 1 ? 0 : int(std::lround(double(k) * (count - 1) / (shown - 1)));
        if (v.empty() || v.back() != i)
            v.push_back(i);
    }
    return v;
}

constexpr int kRoomThumbs = 3, kLabThumbs = 5;

// Frame canvases of one worker thread, freed when the thread ends.
struct Canvases {
    std::map<const Device*, cairo_surface_t*> byDevice;
    Canvases() = default;
    Canvases(const Canvases&) = delete;
    Canvases& operator=(const Canvases&) = delete;
    ~Canvases()
    {
        for (auto& entry : byDevice)
            cairo_surface_destroy(entry.second);
    }
};

struct FrameJob {
    const Device* device;
    const FolderSpec* folder;
    int index;
    cairo_surface_t* thumb = nullptr; // kept for the contact sheet
};

std::string frameName(const std::string& folder, int index)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%04d.jpg", index);
    return folder + buf;
}

unsigned workerCount() { return std::max(2u, std::thread::hardware_concurrency()); }

// Runs f(i) for i in [0, n) on all cores.
template <class F> void parallelFor(size_t n, F f)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workerCount(); ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < n;)
                f(i);
        });
    for (auto& t : threads)
        t.join();
}

bool generateFrames(const fs::path& out, const std::vector<FolderSpec>& folders, std::vector<FrameJob>& jobs)
{
    std::map<const Device*, std::unique_ptr<Painter>> rooms;
    std::map<const Device*, std::unique_ptr<LabPainter>> labs;
    for (const Device& d : devices()) {
        rooms[&d] = std::make_unique<Painter>(d);
        labs[&d] = std::make_unique<LabPainter>(d);
        for (const FolderSpec& f : folders) {
            fs::path dir = out / d.root / f.name;
            fs::remove_all(dir); // a folder holds exactly the frames drawn now
            fs::create_directories(dir);
            for (int i = 0; i < f.frames; ++i)
                jobs.push_back({&d, &f, i});
        }
    }
    std::atomic<bool> ok{true};
    parallelFor(jobs.size(), [&](size_t j) {
        FrameJob& job = jobs[j];
        const Device& d = *job.device;
        const FolderSpec& f = *job.folder;
        // Each worker keeps one canvas per device: every frame paints all of it.
        thread_local Canvases canvases;
        cairo_surface_t*& s = canvases.byDevice[&d];
        if (!s)
            s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.width, d.height);
        cairo_t* cr = cairo_create(s);
        // The fast rasteriser looks the same at these sizes and saves a fifth of the time.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        if (f.lab)
            labs[&d]->draw(cr, f.lab->frames[size_t(job.index)]);
        else
            rooms[&d]->draw(cr, f.room->frames[size_t(job.index)]);
        cairo_destroy(cr);
        if (!writeJpeg(s, (out / d.root / f.name / frameName(f.name, job.index)).string(), kJpegQuality))
            ok = false;
        std::vector<int> shown = sheetFrames(f.frames, f.lab ? kLabThumbs : kRoomThumbs);
        if (std::find(shown.begin(), shown.end(), job.index) != shown.end()) {
            double k = double(kThumbWidth) / d.width;
            job.thumb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kThumbWidth, int(d.height * k + 0.5));
            cairo_t* t = cairo_create(job.thumb);
            cairo_scale(t, k, k);
            cairo_set_source_surface(t, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(t), CAIRO_FILTER_GOOD);
            cairo_paint(t);
            cairo_destroy(t);
        }
    });
    return ok;
}

// One sheet per device root and room: some frames of every folder with its name and count.
bool writeContactSheet(const fs::path& out, const std::string& name, const Device& d,
    const std::vector<const FolderSpec*>& folders, int thumbs, const std::vector<FrameJob>& jobs, json& manifest)
{
    const int perRow = thumbs > 3 ? 2 : 4, pad = 8, label = 16;
    int th = int(d.height * double(kThumbWidth) / d.width + 0.5);
    int cellW = thumbs * kThumbWidth + (thumbs - 1) * 2 + pad, cellH = th + label + pad;
    int rows = (int(folders.size()) + perRow - 1) / perRow;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, perRow * cellW + pad, rows * cellH + pad);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    for (size_t fi = 0; fi < folders.size(); ++fi) {
        int cx = pad + int(fi % perRow) * cellW, cy = pad + int(fi / perRow) * cellH;
        const FolderSpec& f = *folders[fi];
        std::string caption = f.name + " (" + std::to_string(f.frames) + ")";
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
        cairo_move_to(cr, cx, cy + 11);
        cairo_show_text(cr, caption.c_str());
        int slot = 0;
        for (const FrameJob& j : jobs)
            if (j.device == &d && j.folder == &f && j.thumb) {
                cairo_set_source_surface(cr, j.thumb, cx + slot * (kThumbWidth + 2), cy + label);
                cairo_paint(cr);
                ++slot;
            }
    }
    cairo_destroy(cr);
    bool ok = writePng(sheet, (out / name).string());
    manifest["contactSheets"].push_back(name);
    cairo_surface_destroy(sheet);
    return ok;
}

bool writeContactSheets(const fs::path& out, const std::vector<FolderSpec>& folders, const std::vector<FrameJob>& jobs,
    json& manifest)
{
    std::vector<const FolderSpec*> room, lab;
    for (const FolderSpec& f : folders)
        (f.lab ? lab : room).push_back(&f);
    bool ok = true;
    for (const Device& d : devices()) {
        ok = writeContactSheet(out, "contact-" + d.root + ".png", d, room, kRoomThumbs, jobs, manifest) && ok;
        ok = writeContactSheet(out, "contact-lab-" + d.root + ".png", d, lab, kLabThumbs, jobs, manifest) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_DIR [--frames-only] | artgen --icons ICON_DIR\n");
        return 2;
    }
    if (std::string(argv[1]) == "--icons") {
        if (argc != 3) {
            std::fprintf(stderr, "usage: artgen --icons ICON_DIR\n");
            return 2;
        }
        return writeIcons(argv[2]) ? 0 : 1;
    }
    fs::path out = argv[1];
    bool framesOnly = argc > 2 && std::string(argv[2]) == "--frames-only";
    auto t0 = std::chrono::steady_clock::now();
    fs::create_directories(out);
    fs::remove(out / "manifest.json"); // written last: its presence means a complete bundle

    // Load fonts once before the workers start drawing text.
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        cairo_t* cr = cairo_create(s);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_show_text(cr, "A");
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }

    json manifest;
    bool ok = true;
    // Sounds run beside the frames: most of their time is spent waiting on the speech synthesiser.
    std::vector<SoundInfo> sounds;
    std::thread soundThread;
    if (!framesOnly)
        soundThread = std::thread([&] { sounds = generateSounds(out / "SoundsTav"); });

    std::vector<FrameFolder> roomFolders = characterFolders();
    std::vector<LabFolder> labFolderList = labFolders();
    std::vector<FolderSpec> folders;
    for (const FrameFolder& f : roomFolders)
        folders.push_back({f.name, int(f.frames.size()), f.minimumFrames, &f, nullptr});
    for (const LabFolder& f : labFolderList)
        folders.push_back({f.name, int(f.frames.size()), f.minimumFrames, nullptr, &f});
    std::vector<FrameJob> jobs;
    ok = generateFrames(out, folders, jobs) && ok;
    for (const Device& d : devices()) {
        json root;
        root["width"] = d.width;
        root["height"] = d.height;
        for (const FolderSpec& f : folders)
            root["folders"][f.name] = {{"frames", f.frames}, {"minimum", f.minimum}};
        manifest["frameRoots"][d.root] = root;
    }
    ok = writeContactSheets(out, folders, jobs, manifest) && ok;
    for (FrameJob& j : jobs)
        if (j.thumb)
            cairo_surface_destroy(j.thumb);
    ok = writeLayouts(out, manifest) && ok;

    if (!framesOnly) {
        std::vector<ImageInfo> images;
        ok = generateImages(out, images) && ok;
        for (const ImageInfo& im : images)
            manifest["images"][im.name] = json::array({im.width, im.height});
        soundThread.join();
        for (const SoundInfo& s : sounds) {
            if (!s.ok)
                ok = false;
            manifest["sounds"][s.name] = {{"seconds", s.seconds}, {"maxSeconds", s.maxSeconds}};
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
        std::fprintf(stderr, "artgen: failed after %.1f s\n", secs);
        return 1;
    }
    manifest["sampleRate"] = 11025;
    if (!framesOnly) // a partial run never claims a complete bundle
        std::ofstream(out / "manifest.json") << manifest.dump(1) << "\n";
    std::printf("artgen: %zu frames, %zu sounds in %.1f s\n", jobs.size(), sounds.size(), secs);
    return 0;
}
