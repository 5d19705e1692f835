//! Calls the core, linked as build.rs links it for Windows GNU, with a
//! request it aborts, then with one that runs out of memory: the exceptions
//! thrown and caught inside the core must come back as their messages
//! (scripts/test-windows-gnu).

use std::os::raw::c_void;
use std::ptr;
use std::sync::atomic::{AtomicBool, Ordering};

#[repr(C)]
struct InEntry {
    kind: u8,
    flag: u8,
    reserved: u16,
    text_off: u32,
    text_len: u32,
}

type Deliver = extern "C" fn(*mut c_void, u32, *const c_void, usize, *const u8, usize);

extern "C" {
    fn zel_derive_expand(
        derive: u32,
        entries: *const InEntry,
        count: usize,
        text: *const u8,
        text_len: usize,
        sink: *mut c_void,
        deliver: Deliver,
    ) -> u32;
}

/// When set, the core's allocations fail.
static NO_MEMORY: AtomicBool = AtomicBool::new(false);

#[link(name = "kernel32")]
extern "system" {
    fn GetModuleHandleA(name: *const u8) -> *mut c_void;
    fn GetProcAddress(module: *mut c_void, name: *const u8) -> *mut c_void;
}

/// The C library's `realloc`, which the core's arrays grow by, in place of
/// msvcrt's: it fails when `NO_MEMORY` is set, and else hands over to it.
#[no_mangle]
pub unsafe extern "C" fn realloc(old: *mut c_void, size: usize) -> *mut c_void {
    if NO_MEMORY.load(Ordering::Relaxed) {
        return ptr::null_mut();
    }
    let msvcrt = GetProcAddress(
        GetModuleHandleA(b"msvcrt.dll\0".as_ptr()),
        b"realloc\0".as_ptr(),
    );
    assert!(!msvcrt.is_null(), "msvcrt.dll has no realloc");
    let msvcrt: unsafe extern "C" fn(*mut c_void, usize) -> *mut c_void =
        std::mem::transmute(msvcrt);
    msvcrt(old, size)
}

extern "C" fn deliver(
    sink: *mut c_void,
    _status: u32,
    _tokens: *const c_void,
    _count: usize,
    text: *const u8,
    len: usize,
) {
    // SAFETY: `sink` is main's String, and the core's text is `len` bytes.
    let (out, text) = unsafe {
        (
            &mut *(sink as *mut String),
            std::slice::from_raw_parts(text, len),
        )
    };
    *out = String::from_utf8_lossy(text).into_owned();
}

/// The status and message of FromPrimitive (derive 0) on `struct S;`, which
/// it refuses: it takes enums and newtypes only.
fn expand() -> String {
    let text = b"structS;";
    let entry = |kind, text_off, text_len| InEntry {
        kind,
        flag: 0,
        reserved: 0,
        text_off,
        text_len,
    };
    let entries = [entry(0, 0, 6), entry(0, 6, 1), entry(1, 7, 1)];
    let mut message = String::new();
    // SAFETY: the arrays are as long as said, and `deliver` matches the ABI.
    let status = unsafe {
        zel_derive_expand(
            0,
            entries.as_ptr(),
            entries.len(),
            text.as_ptr(),
            text.len(),
            &mut message as *mut String as *mut c_void,
            deliver,
        )
    };
    format!("status {}: {}", status, message)
}

fn main() {
    println!("{}", expand());
    NO_MEMORY.store(true, Ordering::Relaxed);
    let out_of_memory = expand();
    NO_MEMORY.store(false, Ordering::Relaxed);
    println!("{}", out_of_memory);
}
