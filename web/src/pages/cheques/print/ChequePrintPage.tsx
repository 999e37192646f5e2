// The print page of an issued cheque: a preview on its template with the
// printer settings of this machine beside it, and the browser's print of an
// off-screen copy in millimetres. Every change of a setting is stored at once
// in the active printer profile.
import { ArrowRightOutlined, PrinterOutlined } from '../../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../../components/NumberInput';
import Radio from 'antd/es/radio';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Slider from 'antd/es/slider';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Switch from 'antd/es/switch';
import Typography from 'antd/es/typography';
import { useEffect, useMemo, useState } from 'react';
import { createPortal } from 'react-dom';
import { useNavigate, useParams } from 'react-router';
import { toJalaliDateOnly } from '../../../formatting/dates';
import { errorText } from '../../../formatting/errorText';
import { getChequeIssuedById } from '../../../services/cheques';
import type { ChequeIssued, ChequePrintTemplate } from '../../../transport/commands.gen';
import { ChequeDrawing } from './ChequeDrawing';
import {
  chequeSize,
  defaultPrintProfile,
  deletePrintProfile,
  DEFAULT_PROFILE_ID,
  ENGLISH_AMOUNT_CLASS,
  fieldTexts,
  loadActivePrintProfile,
  loadPrintProfiles,
  newProfileId,
  normalizePrintProfile,
  pageRule,
  pageSizeForProfile,
  printItems,
  resolvePrintTemplate,
  savePrintProfile,
  setActivePrintProfile,
  type PaperMode,
  type PrintableCheque,
  type PrintProfile,
  type Rotation,
} from './chequePrint';
import { useChequeTemplateStore } from './chequeTemplateStore';
import { useKitApp } from '../../../components/kitApp';

export const PRINT_TEXTS = {
  notFound: 'چک یافت نشد',
  loadFailed: 'خطا در بارگذاری',
  back: 'بازگشت',
  title: 'چاپ چک #',
  print: 'چاپ چک',
  settings: 'تنظیمات چاپ',
  template: 'قالب چاپ',
  templatePlaceholder: 'انتخاب قالب',
  profile: 'پروفایل پرینتر',
  profileName: 'نام پروفایل',
  saveProfile: 'ذخیره پروفایل',
  profileSaved: 'پروفایل ذخیره شد',
  newProfile: 'پروفایل جدید',
  deleteProfile: 'حذف',
  paper: 'نوع کاغذ',
  a4Landscape: 'A4 افقی',
  a4Portrait: 'A4 عمودی',
  custom: 'سفارشی',
  // The unit in Persian: a screen reader reads the labels as the eye sees them.
  customWidth: 'عرض (میلی‌متر)',
  customHeight: 'ارتفاع (میلی‌متر)',
  offsetX: 'جابجایی افقی (میلی‌متر): ',
  offsetY: 'جابجایی عمودی (میلی‌متر): ',
  scale: 'مقیاس: ',
  previewZoom: 'بزرگنمایی پیش‌نمایش',
  rotation: 'چرخش',
  grid: 'شبکه راهنما',
  preview: 'پیش‌نمایش چاپ',
} as const;

export const PRINT_ROOT_CLASS = 'cheque-print-root';
// A slider's handle is named by its label without the value the label shows after the colon.
const handleName = (label: string) => label.replace(/:\s*$/, '');
const ROTATION_LABELS: Record<Rotation, string> = { 0: '۰°', 90: '۹۰°', 180: '۱۸۰°', 270: '۲۷۰°' };

// In print only the off-screen copy is shown, at the top left corner of a
// white page without margins; the black behind the Latin amount is kept.
const PRINT_CSS = `
@media screen { .${PRINT_ROOT_CLASS} { position: fixed; left: -100000px; top: 0; pointer-events: none; } }
@media print {
  html, body { margin: 0 !important; padding: 0 !important; background: #ffffff !important; }
  body > *:not(.${PRINT_ROOT_CLASS}) { display: none !important; }
  .${PRINT_ROOT_CLASS} { position: static; }
  .${ENGLISH_AMOUNT_CLASS} { color: #ffffff !important; background: #000000 !important; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}`;

type LoadedCheque = ChequeIssued & { jalaliDue: string };

export default function ChequePrintPage() {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const { id } = useParams();
  const templates = useChequeTemplateStore((s) => s.templates);
  const defaultTemplate = useChequeTemplateStore((s) => s.defaultTemplate);
  const [loading, setLoading] = useState(true);
  const [cheque, setCheque] = useState<LoadedCheque | null>(null);
  const [profiles, setProfiles] = useState<PrintProfile[]>(() => loadPrintProfiles());
  const [profile, setProfile] = useState<PrintProfile>(() => loadActivePrintProfile());
  const [profileName, setProfileName] = useState(profile.name);
  const [template, setTemplate] = useState<ChequePrintTemplate | null>(null);
  const [printRoot] = useState(() => {
    const div = document.createElement('div');
    div.className = PRINT_ROOT_CLASS;
    return div;
  });

  useEffect(() => {
    document.body.appendChild(printRoot);
    return () => printRoot.remove();
  }, [printRoot]);

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const store = useChequeTemplateStore.getState();
        await store.fetchTemplates();
        const found = await getChequeIssuedById(Number(id));
        if (!live) return;
        if (!found) {
          message.error(PRINT_TEXTS.notFound);
          navigate('/cheques');
          return;
        }
        setCheque({ ...found, jalaliDue: toJalaliDateOnly(found.due_date) || found.due_date });
        const active = loadActivePrintProfile();
        setProfiles(loadPrintProfiles());
        setProfile(active);
        setProfileName(active.name);
        const { templates: list, defaultTemplate: fallback } = useChequeTemplateStore.getState();
        setTemplate(resolvePrintTemplate(active, list, fallback));
      } catch (error) {
        if (live) message.error(errorText(error) || PRINT_TEXTS.loadFailed);
      } finally {
        if (live) setLoading(false);
      }
    })();
    return () => {
      live = false;
    };
  }, [id, message, navigate]);

  // Templates that arrive after the cheque still give it one.
  useEffect(() => {
    if (!template && templates.length > 0) setTemplate(resolvePrintTemplate(profile, templates, defaultTemplate));
    // Only an arrival of templates; a template the user cleared stays cleared.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [templates, defaultTemplate]);

  const size = chequeSize(template);
  const page = pageSizeForProfile(profile, size.width, size.height);
  const items = useMemo(() => printItems(template?.items), [template]);
  const texts = useMemo(() => (cheque ? fieldTexts(cheque as PrintableCheque) : null), [cheque]);

  const change = (patch: Partial<PrintProfile>) => {
    const name = patch.name ?? (profileName.trim() || profile.name);
    const next = normalizePrintProfile({ ...profile, ...patch, name });
    setProfiles(savePrintProfile(next));
    setProfile(next);
  };

  const chooseTemplate = (templateId: number | null) => {
    const found = templates.find((t) => t.id === templateId) ?? null;
    setTemplate(found);
    change({ templateId });
  };

  const chooseProfile = (profileId: string) => {
    savePrintProfile({ ...profile, name: profileName.trim() || profile.name });
    const list = loadPrintProfiles();
    const next = list.find((p) => p.id === profileId) ?? list[0];
    setActivePrintProfile(next.id);
    setProfiles(list);
    setProfile(next);
    setProfileName(next.name);
    setTemplate(resolvePrintTemplate(next, templates, defaultTemplate));
  };

  const saveProfile = () => {
    change({ name: profileName.trim() || profile.name });
    message.success(PRINT_TEXTS.profileSaved);
  };

  const addProfile = () => {
    const next = normalizePrintProfile({
      ...defaultPrintProfile(),
      id: newProfileId(),
      name: PRINT_TEXTS.newProfile,
      templateId: template?.id ?? null,
    });
    setProfiles(savePrintProfile(next));
    setProfile(next);
    setProfileName(next.name);
  };

  const removeProfile = () => {
    const list = deletePrintProfile(profile.id);
    const next = list[0];
    setActivePrintProfile(next.id);
    setProfiles(list);
    setProfile(next);
    setProfileName(next.name);
    setTemplate(resolvePrintTemplate(next, templates, defaultTemplate));
  };

  if (loading) {
    return (
      <div
        className="cheque-print-page"
        style={{ display: 'flex', justifyContent: 'center', alignItems: 'center', minHeight: 400 }}
      >
        <Spin size="large" />
      </div>
    );
  }

  const drawing = (mode: 'print' | 'preview') =>
    texts ? (
      <ChequeDrawing mode={mode} profile={profile} page={page} cheque={size} items={items} texts={texts} />
    ) : null;

  return (
    <div className="cheque-print-page">
      <style>{`${pageRule(page.width, page.height)}${PRINT_CSS}`}</style>
      <Space style={{ width: '100%', justifyContent: 'space-between', marginBottom: 16 }} wrap>
        <Space>
          <Button icon={<ArrowRightOutlined />} onClick={() => navigate('/cheques')}>
            {PRINT_TEXTS.back}
          </Button>
          <Typography.Title level={4} style={{ margin: 0 }}>
            {PRINT_TEXTS.title}
            {cheque?.cheque_number ?? ''}
          </Typography.Title>
        </Space>
        <Button type="primary" icon={<PrinterOutlined />} onClick={() => window.print()} disabled={!cheque}>
          {PRINT_TEXTS.print}
        </Button>
      </Space>
      <Row gutter={16}>
        <Col xs={24} lg={8}>
          <Card title={PRINT_TEXTS.settings} className="cheque-print-settings">
            <Form layout="vertical">
              <Form.Item label={PRINT_TEXTS.template} htmlFor="cheque-print-template">
                <Select
                  id="cheque-print-template"
                  placeholder={PRINT_TEXTS.templatePlaceholder}
                  value={template?.id}
                  onChange={(v) => chooseTemplate(v ?? null)}
                  options={templates.map((t) => ({ value: t.id, label: t.name }))}
                />
              </Form.Item>
              <Form.Item label={PRINT_TEXTS.profile} htmlFor="cheque-print-profile">
                <Select
                  id="cheque-print-profile"
                  value={profile.id}
                  onChange={chooseProfile}
                  options={profiles.map((p) => ({ value: p.id, label: p.name }))}
                />
              </Form.Item>
              <Space direction="vertical" style={{ width: '100%', marginBottom: 16 }}>
                <Input
                  placeholder={PRINT_TEXTS.profileName}
                  aria-label={PRINT_TEXTS.profileName}
                  value={profileName}
                  onChange={(e) => setProfileName(e.target.value)}
                />
                <Space wrap>
                  <Button onClick={saveProfile}>{PRINT_TEXTS.saveProfile}</Button>
                  <Button onClick={addProfile}>{PRINT_TEXTS.newProfile}</Button>
                  {profile.id !== DEFAULT_PROFILE_ID && (
                    <Button danger onClick={removeProfile}>
                      {PRINT_TEXTS.deleteProfile}
                    </Button>
                  )}
                </Space>
              </Space>
              <Form.Item label={PRINT_TEXTS.paper}>
                <Radio.Group
                  aria-label={PRINT_TEXTS.paper}
                  value={profile.paperMode}
                  onChange={(e) => change({ paperMode: e.target.value as PaperMode })}
                >
                  <Space direction="vertical">
                    <Radio value="cheque">{`ابعاد چک (${size.width}×${size.height} میلی‌متر)`}</Radio>
                    <Radio value="a4-landscape">{PRINT_TEXTS.a4Landscape}</Radio>
                    <Radio value="a4-portrait">{PRINT_TEXTS.a4Portrait}</Radio>
                    <Radio value="custom">{PRINT_TEXTS.custom}</Radio>
                  </Space>
                </Radio.Group>
              </Form.Item>
              {profile.paperMode === 'custom' && (
                <Space>
                  <Form.Item label={PRINT_TEXTS.customWidth} htmlFor="cheque-paper-width">
                    <NumberInput
                      id="cheque-paper-width"
                      min={1}
                      value={profile.customPaperWidth}
                      onChange={(v) => change({ customPaperWidth: Number(v) })}
                    />
                  </Form.Item>
                  <Form.Item label={PRINT_TEXTS.customHeight} htmlFor="cheque-paper-height">
                    <NumberInput
                      id="cheque-paper-height"
                      min={1}
                      value={profile.customPaperHeight}
                      onChange={(v) => change({ customPaperHeight: Number(v) })}
                    />
                  </Form.Item>
                </Space>
              )}
              <Form.Item label={`${PRINT_TEXTS.offsetX}${profile.offsetX}`}>
                <Slider
                  min={-50}
                  max={50}
                  value={profile.offsetX}
                  onChange={(v) => change({ offsetX: v })}
                  ariaLabelForHandle={handleName(PRINT_TEXTS.offsetX)}
                />
              </Form.Item>
              <Form.Item label={`${PRINT_TEXTS.offsetY}${profile.offsetY}`}>
                <Slider
                  min={-50}
                  max={50}
                  value={profile.offsetY}
                  onChange={(v) => change({ offsetY: v })}
                  ariaLabelForHandle={handleName(PRINT_TEXTS.offsetY)}
                />
              </Form.Item>
              <Form.Item label={`${PRINT_TEXTS.scale}${profile.scale}%`}>
                <Slider
                  min={80}
                  max={120}
                  value={profile.scale}
                  onChange={(v) => change({ scale: v })}
                  ariaLabelForHandle={handleName(PRINT_TEXTS.scale)}
                />
              </Form.Item>
              <Form.Item label={PRINT_TEXTS.previewZoom}>
                <Slider
                  min={0.5}
                  max={1.5}
                  step={0.1}
                  value={profile.previewZoom}
                  onChange={(v) => change({ previewZoom: v })}
                  ariaLabelForHandle={PRINT_TEXTS.previewZoom}
                />
              </Form.Item>
              <Form.Item label={PRINT_TEXTS.rotation}>
                <Radio.Group
                  aria-label={PRINT_TEXTS.rotation}
                  value={profile.rotation}
                  onChange={(e) => change({ rotation: e.target.value as Rotation })}
                  optionType="button"
                >
                  {([0, 90, 180, 270] as Rotation[]).map((r) => (
                    <Radio.Button key={r} value={r}>
                      {ROTATION_LABELS[r]}
                    </Radio.Button>
                  ))}
                </Radio.Group>
              </Form.Item>
              <Form.Item label={PRINT_TEXTS.grid} htmlFor="cheque-print-grid">
                <Switch
                  id="cheque-print-grid"
                  checked={profile.showTestGrid}
                  onChange={(v) => change({ showTestGrid: v })}
                  aria-label={PRINT_TEXTS.grid}
                />
              </Form.Item>
            </Form>
          </Card>
        </Col>
        <Col xs={24} lg={16}>
          <Card title={PRINT_TEXTS.preview} className="cheque-print-preview">
            <div style={{ background: '#e5e7eb', padding: 24, overflow: 'auto' }}>{drawing('preview')}</div>
          </Card>
        </Col>
      </Row>
      {createPortal(drawing('print'), printRoot)}
    </div>
  );
}
