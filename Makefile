BUILD ?= build
JOBS ?= $(shell nproc)
# An empty JOBS would reach the build as a bare -j, as many compiles at once as there are files.
ifeq ($(strip $(JOBS)),)
$(error JOBS is empty: give how many compiles run at once (JOBS=N), or leave it out for one per processor)
endif
CMAKE_FLAGS ?=
# UNITY=OFF builds file by file (quicker after a one-file edit), UNITY=ON in batches (quicker from scratch, the
# default); the build folder remembers the choice.
UNITY ?=
CONFIGURE_FLAGS = $(CMAKE_FLAGS) $(if $(UNITY),-DCMAKE_UNITY_BUILD=$(UNITY))
# The sanitized builds live beside the plain one and read its bundle, so the art is drawn once, by plain tools. Their
# build type comes last on their command line: a CMAKE_BUILD_TYPE in CMAKE_FLAGS is the plain build's.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SANITIZED_FLAGS = $(CONFIGURE_FLAGS) -DTAVRIN_BUNDLE_FROM=$(abspath $(BUILD)) $(SANITIZED_COMPILERS)
# The sanitized builds use clang: it compiles them faster than GCC, and its libFuzzer lets the fuzz targets share the
# ASan build's objects. The plain build keeps the system's compiler.
SANITIZED_COMPILERS = -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14

.PHONY: run test bench deps configure build bundle gallery test-asan test-tsan fuzz format check-includes check-without-tests

deps:
	@bash scripts/install-deps

# Lays out every C++ source in the house style (.clang-format); CI fails on a file that strays.
format: deps
	@scripts/format

configure: deps
	@cmake -S . -B $(BUILD) $(CONFIGURE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the app and its resources: the test programs wait for `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavrin
	$(BUILD)/app/tavrin $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark programs, with the app and the bundle they use: the test programs wait for `make test`.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Every screen on the tablet, the phone and the retina phone, driven as a user would drive it: the pictures in
# $(BUILD)/gallery/<device>/ and one contact sheet per device in $(BUILD)/gallery/<device>.png. GALLERY_ARGS
# may name one device (--device phone) or some scenes (--only lab).
gallery: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gallery resources
	$(BUILD)/tools/gallery/gallery $(BUILD)/gallery $(GALLERY_ARGS)

# The plain build's bundle (hand-written resources and generated art), which the sanitized builds share.
bundle: configure
	@cmake --build $(BUILD) -j $(JOBS) --target resources

# Every C++ source compiles on its own, as UNITY=OFF compiles it (a unity build hides an include a file forgot): each
# is parsed alone with its compile command from the plain build folder, which this only configures. CHECK_UNDER names
# the folders checked: all but the tests, which would not fit CI's budget too (a benchmark or fuzz target is one file,
# which its build compiles alone); CHECK_UNDER=. checks every source, CHECK_UNDER=tests/App one folder. CHECK_CXX=g++
# parses with GCC in place of clang.
CHECK_UNDER ?= Platform Classes AdMediation HouseAd app tools
check-includes: configure
	@JOBS=$(JOBS) scripts/check-includes $(addprefix --under ,$(CHECK_UNDER)) $(BUILD)

# A package's build (-DBUILD_TESTING=OFF) configures without GoogleTest or Google Benchmark and has no test program,
# benchmark, fuzz target or gallery; configured in a temporary folder, never built.
check-without-tests: deps
	@scripts/check-without-tests

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, leaks included.
test-asan: bundle
	@cmake -S . -B $(ASAN_BUILD) $(SANITIZED_FLAGS) -DCMAKE_BUILD_TYPE=Asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests that run threads under ThreadSanitizer (the list is in tests/CMakeLists.txt).
test-tsan: bundle
	@cmake -S . -B $(TSAN_BUILD) $(SANITIZED_FLAGS) -DCMAKE_BUILD_TYPE=Tsan >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target (fuzz/*_fuzzer.cpp), built with libFuzzer in the ASan build's folder (from its objects: after
# make test-asan only the targets themselves compile), run for its count of runs (fuzz/runs.txt) from its seeds.
# FUZZ_RUNS_SCALE multiplies every count (0.1 for a quick pass, 10 for a long one).
fuzz: bundle
	@cmake -S . -B $(ASAN_BUILD) $(SANITIZED_FLAGS) -DCMAKE_BUILD_TYPE=Asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers $(ASAN_BUILD)
