//! The generated code must not trip a single lint in the user's crate.
//!
//! `tests/fixtures/lint_clean` derives every trait on newtypes over `f64`,
//! `i64`, `u32` and others, and on several enumerations, under
//! `#![deny(warnings)]` and a list of allow-by-default lints turned to errors.
//! Each test copies it out of the source tree (so that its builds leave no
//! lock file there), sets the edition and features of one variant, and
//! builds it with the cargo running these tests: the build must succeed and
//! print no warning at all.

mod support;

use std::path::PathBuf;
use support::{cargo, minor_version, FixtureCopy};

/// One way of building the fixture.
struct Variant {
    edition: &'static str,
    /// The fixture's own features: `float` derives `Float` (which needs the
    /// trait library's `std`), `no_std` makes the crate `#![no_std]`.
    features: &'static str,
}

impl Variant {
    fn label(&self) -> String {
        format!("edition {} [{}]", self.edition, self.features)
    }

    fn dir_name(&self) -> String {
        format!("{}-{}", self.edition, self.features.replace(' ', "-"))
    }
}

/// The first cargo release that knows each edition.
fn edition_supported(edition: &str, cargo_minor: u32) -> bool {
    let first = match edition {
        "2018" => 31,
        "2021" => 56,
        "2024" => 85,
        other => panic!("unknown edition {}", other),
    };
    cargo_minor >= first
}

/// The minor version of the cargo running the tests (`cargo 1.65.0` -> 65).
fn cargo_minor() -> u32 {
    let mut version = cargo();
    version.arg("--version");
    minor_version(version).expect("the version of cargo")
}

/// Whether `cargo clippy` works with the compiler cargo builds with: cargo
/// also finds a clippy of another toolchain (in `$CARGO_HOME/bin`), whose
/// driver cannot read this compiler's libraries.
fn clippy_available() -> bool {
    let mut clippy = cargo();
    clippy.args(["clippy", "--version"]);
    match (minor_version(clippy), support::rustc_minor()) {
        (Some(a), Some(b)) => a == b,
        _ => false,
    }
}

/// Writes the fixture for `variant` under the tests' scratch directory, with
/// its edition set, and returns the path of its manifest.
fn prepare(variant: &Variant, purpose: &str) -> PathBuf {
    let mut fixture = FixtureCopy::read("lint_clean", &["src/lib.rs"]);
    fixture.replace_manifest_line(
        "edition = \"2021\"",
        &format!("edition = \"{}\"", variant.edition),
    );
    // Unchanged files are kept: a warning is denied, so no build with one
    // is ever kept as done.
    fixture.write(&support::scratch(&format!(
        "lint_clean/{}-{}",
        purpose,
        variant.dir_name()
    )))
}

/// Runs `cargo <subcommand>` on the prepared fixture and fails on any error
/// or warning, showing what cargo printed.
fn assert_clean(variant: &Variant, subcommand: &[&str], after: &[&str]) {
    // One copy per subcommand: the tests run in parallel.
    let manifest = prepare(variant, subcommand[0]);
    let output = cargo()
        .args(subcommand)
        .arg("--offline")
        .arg("--manifest-path")
        .arg(manifest)
        .arg("--target-dir")
        .arg(support::scratch("lint_clean-target"))
        .arg("--features")
        .arg(variant.features)
        .args(after)
        .output()
        .expect("cargo runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    let warnings: Vec<&str> = stderr
        .lines()
        .filter(|l| l.starts_with("warning") || l.starts_with("error"))
        .collect();
    assert!(
        output.status.success() && warnings.is_empty(),
        "`cargo {}` of the fixture in {} was not clean:\n{}",
        subcommand.join(" "),
        variant.label(),
        stderr
    );
}

#[test]
fn every_edition_builds_without_a_warning() {
    let minor = cargo_minor();
    for edition in ["2018", "2021", "2024"] {
        let variant = Variant {
            edition,
            features: "float",
        };
        if !edition_supported(edition, minor) {
            support::skipped(&format!(
                "lint_clean: {}: cargo 1.{} predates it",
                variant.label(),
                minor
            ));
            continue;
        }
        assert_clean(&variant, &["build"], &[]);
    }
}

/// The generated code names only `core`, so it must build in a `no_std`
/// crate; without the trait library's `std` there is no `Float` to derive.
#[test]
fn no_std_builds_without_a_warning() {
    for features in ["no_std float", "no_std"] {
        assert_clean(
            &Variant {
                edition: "2021",
                features,
            },
            &["build"],
            &[],
        );
    }
}

#[test]
fn clippy_finds_nothing() {
    if !clippy_available() {
        support::skipped("lint_clean: clippy: this toolchain has no clippy of its own");
        return;
    }
    let minor = cargo_minor();
    for (edition, features) in [
        ("2018", "float"),
        ("2021", "float"),
        ("2024", "float"),
        ("2021", "no_std"),
    ] {
        let variant = Variant { edition, features };
        if !edition_supported(edition, minor) {
            support::skipped(&format!(
                "lint_clean: clippy in {}: cargo 1.{} predates it",
                variant.label(),
                minor
            ));
            continue;
        }
        assert_clean(&variant, &["clippy"], &["--", "-D", "warnings"]);
    }
}
