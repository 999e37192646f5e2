import Button from 'antd/es/button';
import { SearchOutlined } from './icons';

// The search boxes' button, named in words: the kit's own shows only its icon
// and so has no name a screen reader could read. Its name differs from the
// box's own («جستجو»), so that the label finds the box alone.
export const SEARCH_BUTTON = <Button aria-label="یافتن" icon={<SearchOutlined />} />;
