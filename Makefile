# The README's commands. Each one installs what is missing first, so they work on a fresh Debian 12.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR    ?= build-release
JOBS         ?= $(shell nproc)
CMAKE_FLAGS  ?=
# clang builds this code in little more than half the time GCC takes, and in half that again when
# instrumented for the sanitizers. A compiler cache, where one is installed, makes rebuilds after
# switching branches quick.
TOOLCHAIN    := -DCMAKE_CXX_COMPILER=clang++ $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CTEST        := QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j $(JOBS)

.PHONY: run test check sanitize sanitize-tree sanitize-check bench build build-tree deps clean

deps:
	@scripts/install-deps

build: deps
	@$(MAKE) --no-print-directory build-tree

build-tree:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TOOLCHAIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/varnholt

# Every test, then every test again built with AddressSanitizer and UndefinedBehaviorSanitizer. The
# second half runs even when the first fails, and the end says how long each step took.
TIMES := $(BUILD_DIR)/test-times.txt
test:
	@mkdir -p $(BUILD_DIR) && : > $(TIMES) && rm -rf $(BUILD_DIR)/test-reports $(SANITIZE_DIR)/test-reports
	@scripts/timed $(TIMES) "packages" scripts/install-deps
	@status=0; \
	scripts/timed $(TIMES) "normal build" $(MAKE) --no-print-directory build-tree && \
	scripts/timed $(TIMES) "normal tests" $(MAKE) --no-print-directory check || status=1; \
	scripts/timed $(TIMES) "sanitizer build" $(MAKE) --no-print-directory sanitize-tree && \
	scripts/timed $(TIMES) "sanitizer tests" $(MAKE) --no-print-directory sanitize-check || status=1; \
	echo; echo "make test:"; cat $(TIMES); \
	scripts/skipped-tests $(BUILD_DIR)/test-reports $(SANITIZE_DIR)/test-reports || true; exit $$status

# The reports of the last run say which tests were skipped; older ones would name tests that no
# longer ran.
check:
	cd $(BUILD_DIR) && rm -rf test-reports && $(CTEST)

# Qt's and the graphics stack's own allocations outlive the tests by design, so leaks are not
# reported; every other finding fails the test.
sanitize: deps
	@$(MAKE) --no-print-directory sanitize-tree
	@$(MAKE) --no-print-directory sanitize-check

sanitize-tree:
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_SANITIZE=ON \
		$(TOOLCHAIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize-check:
	cd $(SANITIZE_DIR) && rm -rf test-reports && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(CTEST)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_BENCH=ON $(TOOLCHAIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@bench/run $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR)
