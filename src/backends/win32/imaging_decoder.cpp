/*
 * Decodes pictures through WIC into Surface pixels that keep their opacity. Both entry points
 * start COM for the length of the call, make a factory and a decoder over the bytes or the file,
 * and pass them to first_frame, which converts frame 0 and copies it out. A step that fails ends
 * the call with an empty Surface, and the guards release whatever had been made by then.
 */
#include "backends/win32/imaging_decoder.h"

#include <wincodec.h>
#include <windows.h>

#include "backends/win32/wide_text.h"

namespace tolvi::win32 {

namespace {

// Releases a COM interface when it goes.
template <class T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  // Hands out the raw slot without releasing what it holds, so a guard is filled once at most.
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// COM for this thread while decoding; balanced only when this call started it.
struct ComScope {
  // S_FALSE, when the thread already has COM, is a success and needs its own CoUninitialize;
  // RPC_E_CHANGED_MODE is a failure and must not be balanced.
  HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComScope() {
    if (SUCCEEDED(started)) CoUninitialize();
  }
};

bool make_factory(Com<IWICImagingFactory>& factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.out())));
}

// The first frame of `decoder` as 32-bit BGRA (straight opacity).
Surface first_frame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder) {
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  // The || chain stops at the first failure, so the converter is used only once it exists.
  if (FAILED(decoder->GetFrame(0, frame.out())) ||
      FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
    return {};
  }
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return {};
  Surface picture(static_cast<int>(width), static_cast<int>(height));
  // Four bytes a pixel, no row padding: 10 by 4 pixels give a stride of 40 and a buffer of 160
  // bytes.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE*>(picture.pixels().data())))) {
    return {};
  }
  return picture;
}

}  // namespace

Surface decode_bytes(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return {};
  // Declared first, so destroyed last: the interfaces below are released while COM is still up.
  const ComScope com;
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  // The stream reads the caller's memory in place, so `bytes` must stay alive until first_frame
  // has copied the pixels.
  if (!make_factory(factory) || FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out()))) {
    return {};
  }
  return first_frame(factory.p, decoder.p);
}

Surface decode_file(const std::string& path) {
  const ComScope com;
  Com<IWICImagingFactory> factory;
  Com<IWICBitmapDecoder> decoder;
  if (!make_factory(factory) ||
      FAILED(factory->CreateDecoderFromFilename(widen(path).c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.out()))) {
    return {};
  }
  return first_frame(factory.p, decoder.p);
}

void drop_alpha(Surface& picture) {
  for (Pixel& p : picture.pixels()) p &= 0x00FFFFFFu;
}

}  // namespace tolvi::win32
