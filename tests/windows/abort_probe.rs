//! Calls the core, linked as build.rs links it for Windows GNU, with a
//! request it aborts: the exception thrown and caught inside the core must
//! come back as the abort's message (scripts/test-windows-gnu).

use std::os::raw::c_void;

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

extern "C" fn deliver(
    sink: *mut c_void,
    _status: u32,
    _tokens: *const c_void,
    _count: usize,
    text: *const u8,
    len: usize,
) {
    // SAFETY: `sink` is main's String, and the core's text is `len` bytes.
    let (out, text) = unsafe { (&mut *(sink as *mut String), std::slice::from_raw_parts(text, len)) };
    *out = String::from_utf8_lossy(text).into_owned();
}

fn main() {
    // `struct S;` for FromPrimitive (derive 0), which takes enums and newtypes only.
    let text = b"structS;";
    let entry = |kind, text_off, text_len| InEntry { kind, flag: 0, reserved: 0, text_off, text_len };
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
    println!("status {}: {}", status, message);
}
