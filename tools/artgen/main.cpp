// artgen: draws the app's art (frame folders, button images), synthesises its sounds and writes the
// scene layouts, contact sheets and a manifest of everything into the bundle folder.
//
//   artgen OUTPUT_DIR [--frames-only]
#include "Animations.h"
#include "FrameWriter.h"
#include "Images.h"
#include "Painter.h"
#include "Sounds.h"
#include "Stage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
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

struct FrameJob {
    const Device* device;
    const FrameFolder* folder;
    int index;
    cairo_surface_t* thumb = nullptr; // kept for the contact sheet (first, middle and last frames)
};

bool wantsThumb(int index, int count) { return index == 0 || index == count / 2 || index == count - 1; }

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

bool generateFrames(const fs::path& out, const std::vector<FrameFolder>& folders, std::vector<FrameJob>& jobs)
{
    std::map<const Device*, std::unique_ptr<Painter>> painters;
    for (const Device& d : devices()) {
        painters[&d] = std::make_unique<Painter>(d);
        for (const FrameFolder& f : folders) {
            fs::path dir = out / d.root / f.name;
            fs::remove_all(dir); // a folder holds exactly the frames drawn now
            fs::create_directories(dir);
            for (int i = 0; i < int(f.frames.size()); ++i)
                jobs.push_back({&d, &f, i});
        }
    }
    std::atomic<bool> ok{true};
    parallelFor(jobs.size(), [&](size_t j) {
        FrameJob& job = jobs[j];
        const Device& d = *job.device;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.width, d.height);
        cairo_t* cr = cairo_create(s);
        painters[&d]->draw(cr, job.folder->frames[job.index]);
        cairo_destroy(cr);
        if (!writeJpeg(s, (out / d.root / job.folder->name / frameName(job.folder->name, job.index)).string(),
                       kJpegQuality))
            ok = false;
        if (wantsThumb(job.index, int(job.folder->frames.size()))) {
            double k = double(kThumbWidth) / d.width;
            job.thumb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kThumbWidth, int(d.height * k + 0.5));
            cairo_t* t = cairo_create(job.thumb);
            cairo_scale(t, k, k);
            cairo_set_source_surface(t, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(t), CAIRO_FILTER_GOOD);
            cairo_paint(t);
            cairo_destroy(t);
        }
        cairo_surface_destroy(s);
    });
    return ok;
}

// One sheet per device root: every folder's first, middle and last frame with its name and count.
bool writeContactSheets(const fs::path& out, const std::vector<FrameFolder>& folders,
                        const std::vector<FrameJob>& jobs, json& manifest)
{
    bool ok = true;
    const int perRow = 4, pad = 8, label = 16;
    for (const Device& d : devices()) {
        int th = int(d.height * double(kThumbWidth) / d.width + 0.5);
        int cellW = 3 * kThumbWidth + 2 * 2 + pad, cellH = th + label + pad;
        int rows = (int(folders.size()) + perRow - 1) / perRow;
        cairo_surface_t* sheet =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, perRow * cellW + pad, rows * cellH + pad);
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
        cairo_paint(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 11);
        for (size_t fi = 0; fi < folders.size(); ++fi) {
            int cx = pad + int(fi % perRow) * cellW, cy = pad + int(fi / perRow) * cellH;
            const FrameFolder& f = folders[fi];
            std::string caption = f.name + " (" + std::to_string(f.frames.size()) + ")";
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
        std::string name = "contact-" + d.root + ".png";
        ok = writePng(sheet, (out / name).string()) && ok;
        manifest["contactSheets"].push_back(name);
        cairo_surface_destroy(sheet);
    }
    return ok;
}

json rectJson(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

bool writeLayouts(const fs::path& out, json& manifest)
{
    fs::create_directories(out / "Layout");
    std::map<std::string, const Device*> kinds;
    for (const Device& d : devices())
        kinds.emplace(d.kind, &d);
    bool ok = true;
    for (auto& [kind, d] : kinds) {
        json j;
        j["device"] = kind;
        j["screen"] = kind == "tablet" ? json::array({768, 1024}) : json::array({320, 480});
        for (const LayoutEntry& z : layoutZones(*d))
            j["zones"][z.key] = rectJson(z.frame);
        for (const LayoutEntry& b : layoutButtons(*d))
            j["buttons"][b.key] = {{"frame", rectJson(b.frame)}, {"image", b.image}};
        std::string name = "Layout/layout-" + kind + ".json";
        std::ofstream f(out / name);
        f << j.dump(2) << "\n";
        ok = ok && bool(f);
        manifest["layouts"].push_back(name);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_DIR [--frames-only]\n");
        return 2;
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

    std::vector<FrameFolder> folders = characterFolders();
    std::vector<FrameJob> jobs;
    ok = generateFrames(out, folders, jobs) && ok;
    for (const Device& d : devices()) {
        json root;
        root["width"] = d.width;
        root["height"] = d.height;
        for (const FrameFolder& f : folders)
            root["folders"][f.name] = {{"frames", f.frames.size()}, {"minimum", f.minimumFrames}};
        manifest["frameRoots"][d.root] = root;
    }
    ok = writeContactSheets(out, folders, jobs, manifest) && ok;
    for (FrameJob& j : jobs)
        if (j.thumb)
            cairo_surface_destroy(j.thumb);
    ok = writeLayouts(out, manifest) && ok;

    if (!framesOnly) {
        for (const ImageInfo& im : generateImages(out))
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
